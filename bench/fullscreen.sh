#!/usr/bin/env bash
# Runs `kestrin /s` full screen at 1920x1080 on a virtual X server for 20
# seconds and prints the CPU seconds of the program and of the X server over
# that time, and the program's peak resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/kestrin}
[ -x "$program" ] || { echo "build the program first (./run.sh or cmake --build build)" >&2; exit 1; }

export KESTRIN_PROGRAM="$program"
exec tests/with-x.sh bash -c '
    hz=$(getconf CLK_TCK)
    cpu() { awk -v hz="$hz" "{ printf \"%.2f\", (\$14 + \$15) / hz }" "/proc/$1/stat"; }
    x_before=$(cpu "$KESTRIN_XVFB_PID")
    "$KESTRIN_PROGRAM" /s &
    pid=$!
    sleep 20
    program_cpu=$(cpu "$pid")
    peak=$(awk "/VmHWM/ { print \$2, \$3 }" "/proc/$pid/status")
    x_after=$(cpu "$KESTRIN_XVFB_PID")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "kestrin /s, 1920x1080, 20 s"
    echo "  program CPU:   $program_cpu s"
    echo "  X server CPU:  $(awk "BEGIN { printf \"%.2f\", $x_after - $x_before }") s"
    echo "  program peak resident memory: $peak"
'
