#!/usr/bin/env bash
# wine-run.sh BUILD_DIR PROGRAM [ARGS...]: runs a Windows test program of
# the cross build in BUILD_DIR under Wine, prints its Qt Test results and
# returns its exit code. CMake makes it the tests' emulator.
#
# Inside tests/with-x.sh + tests/wine/with-wine.sh it uses their display,
# prefix and server; started alone (say by a bare ctest) it sets both up
# for itself, one program at a time.
set -u

[ $# -ge 2 ] || { echo "usage: wine-run.sh BUILD_DIR PROGRAM [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$1; shift
env_file=$build/wine.env
[ -r "$env_file" ] || { echo "wine-run.sh: $env_file is missing; configure the build first" >&2; exit 2; }
# shellcheck source=/dev/null
. "$env_file"

if [ -z "${KESTRIN_WINE_SESSION:-}" ]; then
    # Programs on one prefix must share one display and one server.
    command -v flock >/dev/null || { echo "wine-run.sh: flock is missing" >&2; exit 1; }
    export WINEPREFIX=$KESTRIN_WINE_PREFIX
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec flock "$WINEPREFIX.lock" "$here/../with-x.sh" "$here/with-wine.sh" "$0" "$build" "$@"
fi

# Z: is the root of the Linux file system in every Wine prefix.
winpath() {
    local p
    p=$(realpath -m "$1")
    p=${p//\//\\}
    printf 'Z:%s' "$p"
}

winepath_list=""
IFS=: read -r -a dirs <<<"$KESTRIN_WINE_DLL_DIRS"
for d in "${dirs[@]}"; do
    winepath_list+="${winepath_list:+;}$(winpath "$d")"
done
export WINEPATH="$winepath_list${WINEPATH:+;$WINEPATH}"
export QT_PLUGIN_PATH
QT_PLUGIN_PATH=$(winpath "$KESTRIN_WINE_PLUGIN_DIR")

program=$1; shift
wine=${KESTRIN_WINE:-/usr/lib/wine/wine64}

# Qt Test writes nothing to Wine's terminal; have it write a file instead,
# unless the caller already names an output.
out=""
case " $* " in
    *" -o "*) ;;
    *)
        out=$(mktemp "${TMPDIR:-/tmp}/kestrin-wine.XXXXXX") || exit 1
        set -- "$@" -o "$(winpath "$out"),txt"
        ;;
esac
# Wine's own output goes to a file too: processes that Wine starts on the
# side (conhost, services) inherit it, and would hold a pipe of ctest's open
# long after the test has ended.
log=$(mktemp "${TMPDIR:-/tmp}/kestrin-wine-log.XXXXXX") || exit 1

report() {
    if [ -n "$out" ]; then cat "$out" 2>/dev/null; fi
    cat "$log" 2>/dev/null
    rm -f "$out" "$log"
}
trap 'report; exit 143' TERM
trap 'report; exit 130' INT

"$wine" "$program" "$@" </dev/null >"$log" 2>&1 &
pid=$!
wait $pid
rc=$?
# A signal ends the wait early; the program may still be running.
while kill -0 $pid 2>/dev/null; do
    wait $pid
    rc=$?
done
# Wine does not always pass a crash on as exit code 5: the process that
# its debugger ends may report 0. A crash is in Wine's own output, and a
# Qt Test program that ends early never writes its last line.
if [ "$rc" -eq 0 ]; then
    if grep -qE '^wine: Unhandled|^Unhandled exception' "$log"; then
        echo "wine-run.sh: the program crashed (Wine reported exit code 0)" >>"$log"
        rc=5
    elif [ -n "$out" ] && ! grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of ' "$out"; then
        echo "wine-run.sh: the test program ended before it finished (exit code 0)" >>"$log"
        rc=5
    fi
fi
report
exit $rc
