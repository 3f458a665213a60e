# Shared by the scripts: package installation and the build.
# shellcheck shell=bash

TOVA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TOVA_PACKAGES=(cmake g++ make pkg-config libjsoncpp-dev libtinyxml2-dev libcurl4-openssl-dev
               libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libsqlite3-dev zlib1g-dev
               libboost-dev libzip-dev zip)

# Installs whatever of the packages (plus any given as arguments) is missing.
tova_install() {
    local wanted=("${TOVA_PACKAGES[@]}" "$@") missing=() p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "need root to install: ${missing[*]}" >&2; return 1; }
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# tova_build DIR [cmake options...]: configures (once) and builds everything in DIR.
tova_build() {
    local dir="$1"; shift
    cmake -S "$TOVA_ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$(tova_jobs)"
}

tova_jobs() {
    local n
    n=$(nproc 2>/dev/null || echo 2)
    [ "$n" -gt 8 ] && n=8
    echo "$n"
}
