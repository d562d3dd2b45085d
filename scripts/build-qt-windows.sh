#!/usr/bin/env bash
# build-qt-windows.sh [PREFIX]: cross-builds Qt 5 for Windows x86_64 (qtbase:
# Core, Gui, Widgets, Test, the windows platform plugin and styles) from
# Debian's source package of Qt, with MinGW-w64, into PREFIX (by default
# ~/.cache/kestrin/qt5-mingw, where scripts/build-windows.sh looks).
#
# Takes about half an hour on 8 cores. KESTRIN_QT_JOBS sets make's jobs
# (default: all cores); KESTRIN_QT_WORK the folder for source and build
# (default: PREFIX-work, removed afterwards unless KESTRIN_QT_KEEP_WORK=1).
# KESTRIN_QT_STOP_AFTER=configure stops once configure has run.
set -euo pipefail

prefix=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/qt5-mingw}
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
work=${KESTRIN_QT_WORK:-$prefix-work}
jobs=${KESTRIN_QT_JOBS:-$(nproc)}

echo "== Cross-building Qt 5 for Windows into $prefix"
echo "   This takes about half an hour (24 minutes on 8 cores)."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# apt-get source needs a deb-src entry; Debian images often carry only deb.
have_deb_src() {
    grep -rqsE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' \
        /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
if ! have_deb_src; then
    src_list=/etc/apt/sources.list.d/kestrin-deb-src.sources
    echo "Adding source entries: $src_list"
    if [ -r /etc/apt/sources.list.d/debian.sources ]; then
        sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $sudo tee "$src_list" >/dev/null
    elif [ -r /etc/apt/sources.list ]; then
        sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
            | $sudo tee /etc/apt/sources.list.d/kestrin-deb-src.list >/dev/null
    else
        echo "build-qt-windows.sh: no apt sources to copy a deb-src entry from" >&2
        exit 1
    fi
fi

# Only what this build needs: Qt's own configure wants a host compiler,
# perl and make; zlib, libpng, pcre and harfbuzz come bundled with Qt.
packages=(dpkg-dev g++ make perl python3
          g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${packages[@]}"

mkdir -p "$work"
cd "$work"
src=$(ls -d qtbase-opensource-src-*/ 2>/dev/null | head -n 1 || true)
if [ -z "$src" ]; then
    apt-get source qtbase-opensource-src
    src=$(ls -d qtbase-opensource-src-*/ | head -n 1)
fi
src=$work/${src%/}
echo "Source: $src"

# Qt's win32-g++ spec calls x86_64-w64-mingw32-gcc and -g++; make those the
# posix-thread compilers whatever the system's alternatives say.
mkdir -p "$work/bin"
ln -sf "$(command -v x86_64-w64-mingw32-gcc-posix)" "$work/bin/x86_64-w64-mingw32-gcc"
ln -sf "$(command -v x86_64-w64-mingw32-g++-posix)" "$work/bin/x86_64-w64-mingw32-g++"
export PATH=$work/bin:$PATH

# Debian's source lacks src/3rdparty/wintab and sqlite: hence tabletevent
# and sql are off.
rm -rf "$work/build"
mkdir -p "$work/build"
cd "$work/build"
"$src/configure" -platform linux-g++ -xplatform win32-g++ \
    -device-option CROSS_COMPILE=x86_64-w64-mingw32- -prefix "$prefix" \
    -release -opensource -confirm-license -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -no-libjpeg -qt-pcre \
    -qt-harfbuzz -no-freetype -no-feature-tabletevent -no-feature-sql \
    -no-feature-network -no-feature-xml -no-feature-concurrent -no-feature-printer

if [ "${KESTRIN_QT_STOP_AFTER:-}" = configure ]; then
    echo "== configure done; stopping as asked"
    exit 0
fi

make -j "$jobs"
# Installed into a staging root and moved in whole, so that an interrupted
# build never leaves a prefix that looks usable.
stage=$work/stage
rm -rf "$stage"
make install INSTALL_ROOT="$stage"
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
mv "$stage$prefix" "$prefix"
cd /
[ "${KESTRIN_QT_KEEP_WORK:-0}" = 1 ] || rm -rf "$work"
echo "== Qt for Windows is ready in $prefix"
