#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, running and testing Norvale
# need, when they are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    fonts-liberation
    xvfb xauth dbus-x11 libx11-dev
    cups cups-client cups-bsd cups-filters libcups2-dev
    libqpdf-dev pkg-config
    cups-ipp-utils avahi-daemon iproute2
    poppler-utils
    imagemagick enscript ghostscript
    desktop-file-utils appstream
    dpkg-dev file lintian
    at-spi2-core python3-pyatspi dbus
    python3-fusepy
    clang-format
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
