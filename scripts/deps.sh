#!/bin/bash
# Installs what a fresh Debian 12 machine lacks to build and test the robot software, and builds
# kiss_fft's 16-bit fixed-point variant (not shipped as a binary by Debian) from Debian's own
# source package into a local prefix (default <repo>/.deps) that CMake finds.
# Runs as root on a fresh machine; does nothing that is already done.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
prefix=${CLEANER_DEPS_PREFIX:-$repo/.deps}

packages=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev
    libcjson-dev libtinyxml-dev libasound2-dev libssl-dev zlib1g-dev libpng-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    socat curl jq util-linux iproute2 alsa-utils chromium
    libjs-jquery libjs-jquery-ui libjs-jquery-ui-theme-smoothness openssl python3-aiosmtpd
    espeak-ng sox python3-numpy hydrogen-data
    libespeak-ng-dev
    wrk busybox
    dovecot-pop3d
    hunspell-ko unicode-data
    libxml2-utils
    valgrind
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

apt_updated=0
apt_update() {
    if [ $apt_updated = 0 ]; then
        apt-get update -qq
        apt_updated=1
    fi
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "deps: installing ${missing[*]}"
    apt_update
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    # The mail tests start dovecot themselves on loopback; the system service that installing it
    # sets up is stopped and never started at boot.
    if [[ " ${missing[*]} " == *" dovecot-pop3d "* ]]; then
        systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
        invoke-rc.d dovecot stop >/dev/null 2>&1 || true
        update-rc.d dovecot disable >/dev/null 2>&1 || true
    fi
fi

# kiss_fft with int16_t samples, built from Debian's source package.
if [ ! -f "$prefix/lib/libkissfft-int16_t.a" ] && [ ! -f "$prefix/lib/libkissfft-int16_t.so" ]; then
    src_list=/etc/apt/sources.list.d/cleaner-deb-src.sources
    if ! apt-get source --print-uris kissfft >/dev/null 2>&1; then
        echo "deps: adding a deb-src entry for Debian's source packages"
        cat > "$src_list" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        apt_updated=0
        apt_update
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    echo "deps: building kiss_fft (int16_t) into $prefix"
    (cd "$work" && apt-get source -qq kissfft >/dev/null)
    src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'kissfft*' | head -n 1)
    [ -n "$src" ] || { echo "deps: kissfft source not found" >&2; exit 1; }
    cmake -S "$src" -B "$work/build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DKISSFFT_DATATYPE=int16_t \
        -DKISSFFT_STATIC=ON \
        -DKISSFFT_TEST=OFF \
        -DKISSFFT_TOOLS=OFF \
        -DKISSFFT_PKGCONFIG=OFF >/dev/null
    cmake --build "$work/build" >/dev/null
    cmake --install "$work/build" >/dev/null
fi
echo "deps: ready"
