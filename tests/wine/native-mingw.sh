#!/usr/bin/env bash
# native-mingw.sh WORK SOURCE TOOLCHAIN QT_PREFIX C_COMPILER CXX_COMPILER
#
# Configures and builds dist/ with a MinGW-w64 laid out as native Windows
# distributions lay it out (MSYS2's, say): the runtime DLLs sit beside the
# compiler only, and -print-file-name answers a DLL's bare name. The
# compilers are wrappers around the real ones that answer so.
#
# A DLL that is nowhere must be a configure warning that names it, not an
# error; once it is beside the compiler, dist/ must carry all three.
set -euo pipefail
work=$1 source=$2 toolchain=$3 qt=$4 real_c=$5 real_cxx=$6
runtime=(libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)

fail() { echo "native-mingw: $*" >&2; exit 1; }
# Fails, showing the configure output.
fail_configure() { cat "$work/configure.log"; fail "$@"; }

rm -rf "$work"
bin=$work/mingw/bin
mkdir -p "$bin"
wrap() {
    cat >"$bin/$1" <<EOF
#!/bin/sh
for arg; do
    case \$arg in
        -print-file-name=*.dll) echo "\${arg#-print-file-name=}"; exit 0 ;;
    esac
done
exec "$2" "\$@"
EOF
    chmod +x "$bin/$1"
}
wrap x86_64-w64-mingw32-gcc "$real_c"
wrap x86_64-w64-mingw32-g++ "$real_cxx"
[ "$("$bin/x86_64-w64-mingw32-g++" -print-file-name=libstdc++-6.dll)" = libstdc++-6.dll ] \
    || fail "the wrapper does not answer the bare name"

# All but the last DLL beside the compiler, from where the real one keeps them.
for dll in "${runtime[@]}"; do
    path=$("$real_cxx" -print-file-name="$dll")
    [ -f "$path" ] || fail "the real compiler has no $dll (got '$path')"
    cp "$path" "$work/$dll"
done
cp "$work/${runtime[0]}" "$work/${runtime[1]}" "$bin/"

cat >"$work/toolchain.cmake" <<EOF
include("$toolchain")
set(CMAKE_C_COMPILER "$bin/x86_64-w64-mingw32-gcc")
set(CMAKE_CXX_COMPILER "$bin/x86_64-w64-mingw32-g++")
EOF
configure() {
    cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
        -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 \
        || fail_configure "configure failed"
}

# CMake wraps a warning's lines; read the log with its blanks run together.
said() { tr -s ' \n' '  ' <"$work/configure.log" | grep -qF "$1"; }

configure
said "MinGW runtime ${runtime[2]} is neither" && said "dist/ will lack it" \
    || fail_configure "no warning that ${runtime[2]} is missing"
for dll in "${runtime[@]:0:2}"; do
    ! said "MinGW runtime $dll" || fail_configure "warned of $dll, which is beside the compiler"
done

cp "$work/${runtime[2]}" "$bin/"
configure
! said "MinGW runtime" || fail_configure "a warning with every DLL beside the compiler"
cmake --build "$work/build" --target dist -j "$(nproc)" >"$work/build.log" 2>&1 \
    || { cat "$work/build.log"; fail "building dist/ failed"; }
for dll in "${runtime[@]}"; do
    cmp -s "$work/$dll" "$work/build/dist/$dll" || fail "dist/ lacks $dll"
done
echo "native-mingw: configured with a warning for the missing DLL; dist/ carries ${runtime[*]}"
