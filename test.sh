#!/usr/bin/env bash
# Builds Kestrin Qt and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kestrin_install_deps

jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== normal build"
run_suite build
echo "== sanitizer build"
run_suite build-asan -DKESTRIN_SANITIZE=ON
echo "== all tests passed in both builds"
