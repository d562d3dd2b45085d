#!/usr/bin/env bash
# with-wine.sh COMMAND...: runs COMMAND with a ready Wine prefix and one
# wineserver that lives for the whole run, so that the test programs started
# by COMMAND do not each pay for a server's start and the prefix's checks.
# Needs an X display (run it inside tests/with-x.sh). The prefix is
# $WINEPREFIX, made on first use; it defaults to ./wineprefix.
set -u

wine=${KESTRIN_WINE:-/usr/lib/wine/wine64}
wineserver=${KESTRIN_WINESERVER:-/usr/lib/wine/wineserver64}
for cmd in "$wine" "$wineserver"; do
    [ -x "$cmd" ] || { echo "with-wine.sh: $cmd is missing (Debian: wine64)" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "with-wine.sh: no X display; run it inside tests/with-x.sh" >&2; exit 1; }
[ $# -gt 0 ] || { echo "usage: with-wine.sh COMMAND..." >&2; exit 2; }

export WINEPREFIX=${WINEPREFIX:-$PWD/wineprefix}
case $WINEPREFIX in /*) ;; *) WINEPREFIX=$PWD/$WINEPREFIX ;; esac
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

cleanup() {
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A prefix is whole once the crash dialog is off: that is its last step.
# Without that setting a crash waits for a click instead of ending with
# exit code 5.
ready=$WINEPREFIX/.kestrin-ready
if [ ! -e "$ready" ]; then
    echo "with-wine.sh: making the Wine prefix $WINEPREFIX (about half a minute)" >&2
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1 || { echo "with-wine.sh: wineboot failed" >&2; exit 1; }
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 || { echo "with-wine.sh: could not turn the crash dialog off" >&2; exit 1; }
    "$wineserver" -w
    touch "$ready"
fi

# Persistent until -k: it outlives the gaps between test programs. Its
# helper processes (explorer, services) start here, away from the output
# of the command, which they would otherwise keep open.
"$wineserver" -p
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
export KESTRIN_WINE_SESSION=1
"$@"
