#!/usr/bin/env bash
# Builds Kestrin Qt and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on), and,
# when a Qt for Windows is at hand, the Windows build's tests under Wine.
# A ctest that finds no test fails: a run of no tests is no pass.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kestrin_install_deps

jobs=${KESTRIN_JOBS:-$(nproc)}

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs")
}

echo "== normal build"
run_suite build
echo "== sanitizer build"
run_suite build-asan -DKESTRIN_SANITIZE=ON

# The Windows leg needs a Qt built for Windows; building one takes half an
# hour, so it runs only when one is there already.
qt_cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/qt5-mingw
if [ -n "${KESTRIN_QT_WINDOWS:-}" ] || [ -f "$qt_cache/lib/cmake/Qt5/Qt5Config.cmake" ]; then
    echo "== Windows build, tests under Wine"
    start=$(date +%s)
    # One X server and one Wine server for all the test programs, one
    # program at a time: on a shared display the windows of one test would
    # cover, uncover and take the focus from those of another.
    status=0
    kestrin_install_deps "${kestrin_windows_packages[@]}" \
        && KESTRIN_JOBS=$jobs scripts/build-windows.sh \
        && (cd build-windows && WINEPREFIX=$PWD/wineprefix ../tests/with-x.sh ../tests/wine/with-wine.sh \
                ctest --output-on-failure --no-tests=error) \
        || status=$?
    echo "== Windows leg took $(( $(date +%s) - start )) s"
    [ "$status" -eq 0 ] || { echo "== Windows leg failed"; exit "$status"; }
    echo "== all tests passed in all three builds"
else
    echo "== Windows build skipped: no Qt for Windows."
    echo "   Set KESTRIN_QT_WINDOWS to a Qt 5.15 for MinGW-w64 x86_64 (the folder holding"
    echo "   lib/cmake/Qt5), or build one into $qt_cache once with"
    echo "   scripts/build-qt-windows.sh (about half an hour)."
    echo "== all tests passed in both builds"
fi
