#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Safe to run again: with everything present it changes nothing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev zlib1g-dev libsqlcipher-dev sqlcipher libcurl4-openssl-dev
    libgtest-dev libgmock-dev
    fonts-noto-core fonts-noto-ui-core xvfb xauth imagemagick xdotool x11-utils openbox
    libcups2-dev cups cups-client cups-bsd printer-driver-cups-pdf
    socat netcat-openbsd python3
    qt6-translations-l10n libssl-dev clang-tidy clang-format
    hardinfo
    ghostscript
    librapidcheck-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
