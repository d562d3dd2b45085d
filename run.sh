#!/usr/bin/env bash
# Builds Kestrin Qt if needed and runs it with the given arguments
# ("/s" full screen, "/p HANDLE" preview, anything else the about dialog).
# Without an X display it runs on a virtual one and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kestrin_install_deps

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kestrin -j "$(nproc)" >/dev/null

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec build/kestrin "$@"
fi

mkdir -p screenshots
shot="$PWD/screenshots/kestrin-$(date +%Y%m%d-%H%M%S).png"
export KESTRIN_SHOT="$shot"
tests/with-x.sh bash -c '
    build/kestrin "$@" &
    pid=$!
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; echo "kestrin ended early with exit code $?" >&2; exit 1
    fi
    import -window root "$KESTRIN_SHOT"
    kill "$pid"; wait "$pid" 2>/dev/null || true
' run.sh "$@"
echo "No X display: ran on a virtual 1920x1080 display for 3 seconds."
echo "Screenshot: $shot"
