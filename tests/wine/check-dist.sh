#!/usr/bin/env bash
# check-dist.sh DIST OBJDUMP SYSTEM_DLL_DIR: checks that the Windows folder
# DIST runs as it stands. Every DLL that kestrin.scr or a DLL in DIST
# imports must be in DIST itself or be one of the system's (SYSTEM_DLL_DIR:
# Wine's builtin DLLs stand for Windows' own), and Qt's platform plugin
# must be in platforms/. Run under Wine with its own search paths, a
# missing DLL would go unseen.
set -u
[ $# -eq 3 ] || { echo "usage: check-dist.sh DIST OBJDUMP SYSTEM_DLL_DIR" >&2; exit 2; }
dist=$1 objdump=$2 sysdir=$3
[ -d "$sysdir" ] || { echo "check-dist.sh: no system DLLs in $sysdir" >&2; exit 2; }

lower() { tr '[:upper:]' '[:lower:]'; }
shipped=$(cd "$dist" && ls -1 | lower)
system=$(ls -1 "$sysdir" | lower)
has() { grep -qxF "$1" <<<"$2"; }

fail=0
for required in kestrin.scr platforms/qwindows.dll; do
    [ -f "$dist/$required" ] || { echo "missing: $required"; fail=1; }
done

checked=0
while IFS= read -r -d '' module; do
    checked=$((checked + 1))
    imports=$("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | lower)
    [ -n "$imports" ] || { echo "${module#"$dist"/}: no imports read"; fail=1; continue; }
    while IFS= read -r dll; do
        has "$dll" "$shipped" || has "$dll" "$system" \
            || { echo "${module#"$dist"/} needs $dll, which is not in dist/"; fail=1; }
    done <<<"$imports"
done < <(find "$dist" -type f \( -iname '*.dll' -o -iname '*.scr' -o -iname '*.exe' \) -print0)

echo "$checked modules checked in $dist"
[ "$checked" -gt 0 ] || fail=1
exit $fail
