# Shared by the scripts: package installation and the build.
# shellcheck shell=bash

TOVA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TOVA_PACKAGES=(cmake g++ make pkg-config libjsoncpp-dev libtinyxml2-dev libcurl4-openssl-dev
               libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libsqlite3-dev zlib1g-dev python3
               libboost-dev libzip-dev zip
               # the sample art the build draws (tools/art): Debian's Pillow and the CJK font
               python3-pil fonts-wqy-microhei)
# The desktop host (scripts/desktop, scripts/shots; the tests and benchmarks when they install):
# SDL2 with its picture, font and sound libraries, a font that carries Chinese, and for its window
# tests and idle benchmark a virtual X server and the X test extension.
TOVA_DESKTOP_PACKAGES=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
                       fonts-wqy-microhei)
TOVA_DESKTOP_TEST_PACKAGES=(xvfb libx11-dev libxtst-dev)
# The ARM runs (scripts/test-arm): the cross compilers, qemu-user, and for arm64 and 32-bit ARM
# (armhf) the development packages of every library the library, the server and the tests link
# (the Boost headers are the build machine's own); the Android option links the platform's log.
TOVA_ARM_LIBRARIES=(libjsoncpp-dev libtinyxml2-dev libcurl4-openssl-dev libgtest-dev libgmock-dev
                    libssl-dev libsqlite3-dev zlib1g-dev libzip-dev)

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
    # TOVA_APT_NO_REMOVE=1: refuse an install that would remove a package (one of another CPU
    # that is not co-installable would take the build machine's own with it).
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        ${TOVA_APT_NO_REMOVE:+--no-remove} "${missing[@]}"
}

# Installs what the ARM runs need, adding the two CPUs to dpkg's architectures first.
tova_install_arm() {
    local sudo="" arch p packages=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
                                   android-liblog-dev:arm64)
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    for arch in arm64 armhf; do
        if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            $sudo dpkg --add-architecture "$arch" || return 1
        fi
        for p in "${TOVA_ARM_LIBRARIES[@]}"; do packages+=("$p:$arch"); done
    done
    TOVA_APT_NO_REMOVE=1 tova_install "${packages[@]}"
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

# tova_start_devserver BUILD WORK [OPTION...]: starts BUILD's development server on free loopback
# ports with its database and log in WORK (and the server options given); sets TOVA_DEVSERVER_PID
# and TOVA_ACCOUNT_PORT. Fails (after printing the log) when it does not come up.
tova_start_devserver() {
    local build="$1" work="$2" ports=""
    shift 2
    echo "== starting the development server (database $work/dev.sqlite)"
    "$build/server/tova-devserver" --http-port 0 --game-port 0 --db "$work/dev.sqlite" \
        --content "$TOVA_ROOT/content" "$@" >"$work/server.log" 2>&1 &
    TOVA_DEVSERVER_PID=$!
    # The first line names the ports the server took; it is asked for every 10 ms, 10 s at most.
    for _ in $(seq 1 1000); do
        ports="$(head -n 1 "$work/server.log" 2>/dev/null || true)"
        [[ "$ports" == http=*" game="* ]] && break
        kill -0 "$TOVA_DEVSERVER_PID" 2>/dev/null || break
        sleep 0.01
    done
    if [[ ! "$ports" =~ ^http=([0-9]+)\ game=([0-9]+)$ ]]; then
        echo "the development server did not start:" >&2
        cat "$work/server.log" >&2
        tova_stop_devserver
        return 1
    fi
    TOVA_ACCOUNT_PORT="${BASH_REMATCH[1]}"
    echo "== server up: account service on port $TOVA_ACCOUNT_PORT, game server on port ${BASH_REMATCH[2]}"
}

# Stops only the server tova_start_devserver started, by its pid.
tova_stop_devserver() {
    if [ -n "${TOVA_DEVSERVER_PID:-}" ] && kill -0 "$TOVA_DEVSERVER_PID" 2>/dev/null; then
        kill -TERM "$TOVA_DEVSERVER_PID"
        wait "$TOVA_DEVSERVER_PID" || true
    fi
    TOVA_DEVSERVER_PID=""
}
