#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, running and testing Norvale
# need, when they are missing. Uses sudo when not run as root. The names are
# those of Debian 12, 13 and testing alike; a name that this machine's archive
# does not know is reported and the others are installed all the same.
set -euo pipefail

# One name a line, so that additions merge.
packages=(
    build-essential
    cmake
    qt6-base-dev
    qt6-base-dev-tools
    qt6-translations-l10n
    fonts-liberation
    # Has U+FFFD, which printed undecodable names need.
    fonts-dejavu-core
    # Devanagari, Thai, Hebrew and Arabic, then Chinese, Japanese and Korean,
    # for the names of the printing tests.
    fonts-freefont-ttf
    fonts-wqy-microhei
    # The colour emoji font that desktops install, whose bitmaps the printer draws.
    fonts-noto-color-emoji
    xvfb
    xauth
    x11-utils
    dbus-x11
    libx11-dev
    libfontconfig-dev
    libxcb1-dev
    cups
    cups-client
    cups-bsd
    cups-filters
    libcups2-dev
    poppler-utils
    imagemagick
    enscript
    ghostscript
    # The print benchmark's other peer.
    paps
    desktop-file-utils
    appstream
    dpkg-dev
    file
    lintian
    at-spi2-core
    python3-pyatspi
    dbus
    cups-ipp-utils
    avahi-daemon
    iproute2
    orca
    openbox
    xdotool
    # Dark themes as GNOME and qt6ct users have them, for the theme test.
    qt6-gtk-platformtheme
    qt6ct
    locales
    libfuse3-dev
    fuse3
    pkgconf
    libqpdf-dev
    clang-format
    # A real gvfs share in the drive tests: gvfsd, gvfsd-fuse, its SMB
    # backend, and a Samba server on loopback.
    gvfs-daemons
    gvfs-fuse
    gvfs-backends
    # gio mount, which Debian 13's gvfs no longer brings along.
    libglib2.0-bin
    samba
    # sshfs to a local sshd.
    sshfs
    openssh-server
    # A loop-mounted stick in the browse test: mkfs.ext4, mount -o loop.
    e2fsprogs
    mount
)

# KDE Plasma's platform theme and the Breeze style, for the theme test, where
# the archive has them for Qt 6: Debian 13 does, while Debian 12's packages of
# these names are built for Qt 5, of no use to this program.
plasmaPackages=(
    plasma-integration
    kde-style-breeze
)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done

# The Plasma packages that are missing, when the platform theme that apt would
# install is a plug-in of Qt 6: a platform theme works on Qt's private
# interfaces, so its package depends on their ABI, which Qt 6 names
# qt6-base-private-abi (Qt 5's is qtbase-abi-5-*). Read from apt's local lists,
# so that a release without it fetches nothing for it.
plasmaMissing() {
    local offered p
    offered=$(apt-cache show --no-all-versions plasma-integration 2>/dev/null) || return 0
    grep -q '^Depends:.*\bqt6-base-private-abi\b' <<<"$offered" || return 0
    for p in "${plasmaPackages[@]}"; do
        installed "$p" || echo "$p"
    done
}
mapfile -t plasma < <(plasmaMissing)
missing+=("${plasma[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
# Lists that were out of date may offer the Qt 6 integration only now.
if [ ${#plasma[@]} -eq 0 ]; then
    mapfile -t plasma < <(plasmaMissing)
    missing+=("${plasma[@]}")
fi

# Those that the archive has a version of; the others are reported.
known=()
unknown=()
for p in "${missing[@]}"; do
    if [[ $(apt-cache policy "$p" 2>/dev/null) =~ Candidate:\ [^\(] ]]; then
        known+=("$p")
    else
        unknown+=("$p")
    fi
done
if [ ${#known[@]} -gt 0 ]; then
    echo "Installing: ${known[*]}"
    $sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${known[@]}"
fi
if [ ${#unknown[@]} -gt 0 ]; then
    echo "deps.sh: not in this machine's archive, not installed: ${unknown[*]}" >&2
fi
