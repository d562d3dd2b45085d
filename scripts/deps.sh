# Sourced by run.sh and test.sh: installs the Debian packages that the
# build, the program and the tests need, when any of them is missing.
kestrin_packages=(
    cmake g++ make pkg-config
    qtbase5-dev libqt5x11extras5-dev libxcb1-dev
    libbenchmark-dev
    xvfb openbox xdotool x11-utils imagemagick
)

kestrin_install_deps() {
    local missing=() p
    for p in "${kestrin_packages[@]}"; do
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
