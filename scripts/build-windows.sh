#!/usr/bin/env bash
# build-windows.sh [CMAKE_ARGS...]: cross-builds Kestrin Qt for Windows
# x86_64 with MinGW-w64 into build-windows/: kestrin.scr, the unit tests,
# and dist/, a folder that runs on Windows as it stands.
#
# Qt for Windows comes from $KESTRIN_QT_WINDOWS; unset, from the cache
# ~/.cache/kestrin/qt5-mingw, which scripts/build-qt-windows.sh makes from
# Debian's source of Qt when it is missing (about half an hour, once).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/qt5-mingw
qt_ok() { [ -f "$1/lib/cmake/Qt5/Qt5Config.cmake" ]; }

if [ -n "${KESTRIN_QT_WINDOWS:-}" ]; then
    qt=$KESTRIN_QT_WINDOWS
    qt_ok "$qt" || { echo "build-windows.sh: no Qt 5 in KESTRIN_QT_WINDOWS=$qt" >&2; exit 1; }
elif qt_ok "$cache"; then
    qt=$cache
else
    echo "No Qt for Windows: KESTRIN_QT_WINDOWS is unset and $cache is empty."
    echo "Building one from Debian's source of Qt now; this takes about half an hour."
    "$root/scripts/build-qt-windows.sh" "$cache"
    qt=$cache
fi
qt=$(cd "$qt" && pwd)
echo "Qt for Windows: $qt"

build=$root/build-windows
jobs=${KESTRIN_JOBS:-$(nproc)}
# A build directory configured against another Qt would keep its cached
# paths; start it afresh then.
if [ -f "$build/CMakeCache.txt" ] \
        && ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$qt" "$build/CMakeCache.txt" \
        && ! grep -qxF "CMAKE_PREFIX_PATH:PATH=$qt" "$build/CMakeCache.txt"; then
    echo "build-windows.sh: $build was configured with another Qt; starting it afresh"
    rm -rf "$build"
fi
cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" \
    -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" -j "$jobs"

echo "Windows program: $build/kestrin.scr"
echo "Ready to run on Windows: $build/dist/"
