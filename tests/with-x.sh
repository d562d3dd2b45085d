#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, 1920x1080 at 96 dpi) with the
# openbox window manager, which Qt needs to go full screen. Each run takes a
# free display number, so tests may run side by side.
set -u

for cmd in Xvfb openbox xprop; do
    command -v "$cmd" >/dev/null || { echo "with-x.sh: $cmd is missing" >&2; exit 1; }
done

xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd lets Xvfb pick a free display and tell us which.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
export KESTRIN_XVFB_PID=$xvfb_pid
read -r -t 20 display <"$fifo"
rm -f "$fifo"
[ -n "${display:-}" ] || { echo "with-x.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# The packaged configuration, not a user's own, so that focus behaves alike
# on every machine.
openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
wm_pid=$!
# Up to 30 s: a loaded machine can take that long.
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || { echo "with-x.sh: openbox did not start" >&2; exit 1; }

"$@"
