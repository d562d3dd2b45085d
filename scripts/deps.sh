# Sourced by run.sh and test.sh: installs the Debian packages that the
# build, the program and the tests need, when any of them is missing.
kestrin_packages=(
    cmake g++ make pkg-config
    qtbase5-dev libqt5x11extras5-dev libxcb1-dev
    libbenchmark-dev
    xvfb openbox xdotool x11-utils imagemagick
)

# Only for the Windows leg of test.sh: the cross compilers and Wine (wine64
# runs the programs, wine brings the rest of Debian's Wine with it).
kestrin_windows_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64 wine
    xz-utils util-linux
)

# kestrin_install_deps [PACKAGE...]: the packages given, or kestrin_packages.
kestrin_install_deps() {
    local wanted=("$@") missing=() p
    [ ${#wanted[@]} -eq 0 ] && wanted=("${kestrin_packages[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}
