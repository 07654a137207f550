#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the README's two commands on a fresh Debian release, as a new user
# would: makes a chroot of DIST (testing, trixie, bookworm, ...) with
# debootstrap from this machine's mirror, clones this checkout's HEAD into /root
# there (a mode-700 folder) and runs scripts/run.sh, which must end with its
# no-display message, then scripts/test.sh. Needs root; takes half an hour or more.
#
#   scripts/debian-check.sh DIST            fresh clone, both commands
#   scripts/debian-check.sh DIST --again    brings the clone to HEAD, keeps its
#                                           builds and runs the test command only
#
# The chroot is kept in ${NORVALE_CHROOT:-${TMPDIR:-/tmp}/norvale-DIST} for the
# next run; its output also goes to the log file beside it. Everything mounted
# for it lives in a mount namespace of its own and goes with it; the tests run
# without network (only lo), so their displays and printers meet nothing else.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL go through to the chroot.
set -euo pipefail

dist=${1:?usage: scripts/debian-check.sh DIST [--again]}
again=${2:-}
checkout=$(cd "$(dirname "$0")/.." && pwd)
root=${NORVALE_CHROOT:-${TMPDIR:-/tmp}/norvale-$dist}
log=$root.log
[ "$(id -u)" -eq 0 ] || { echo "debian-check: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

# The first archive that apt uses here (not the security one), else Debian's own.
mirror() {
    local uri
    uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' |
        tr ' ' '\n' | grep -v security | head -n1 || true)
    [ -n "$uri" ] || uri=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
        /etc/apt/sources.list 2>/dev/null | grep -v security | head -n1 || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

# Prints the archive's Release file of SUITE; fails when it has none.
releaseFile() {
    local file status=0
    file=$(mktemp)
    /usr/lib/apt/apt-helper download-file "$1/dists/$2/Release" "$file" >/dev/null 2>&1 || status=$?
    [ $status -eq 0 ] && cat "$file"
    rm -f "$file"
    return $status
}

# Whether SUITE's Release file carries a Valid-Until date that has passed.
releaseExpired() {
    local until
    until=$(releaseFile "$1" "$2" | sed -n 's/^Valid-Until:[[:space:]]*//p')
    [ -n "$until" ] && [ "$(date -u -d "$until" +%s)" -lt "$(date -u +%s)" ]
}

makeChroot() {
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
    local url
    url=$(mirror)
    echo "debian-check: debootstrap $dist from $url into $root"
    rm -rf "$root"
    # A codename newer than this debootstrap (testing's, say) is built as sid is.
    local script=()
    [ -e "/usr/share/debootstrap/scripts/$dist" ] || script=(/usr/share/debootstrap/scripts/sid)
    debootstrap --include=git,ca-certificates,sudo "$dist" "$root" "$url" "${script[@]}"
    # A mirror may have no -updates suite for testing; apt fails on a missing one.
    local suites=("$dist") suite
    releaseFile "$url" "$dist-updates" >/dev/null && suites+=("$dist-updates")
    : >"$root/etc/apt/sources.list"
    for suite in "${suites[@]}"; do
        echo "deb $url $suite main" >>"$root/etc/apt/sources.list"
        # A testing snapshot's Release file may have outlived its Valid-Until
        # date on a machine whose clock is later; only the chroot's apt takes it.
        if releaseExpired "$url" "$suite"; then
            echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99norvale-valid-until"
        fi
    done
    # Packages are installed, never started: the tests start their own daemons.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    touch "$root/.norvale-ready"
}

freshClone() {
    rm -rf "$root/root/norvale"
    git clone -q "$checkout" "$root/root/norvale"
}

updateClone() {
    git -C "$root/root/norvale" fetch -q "$checkout" HEAD
    git -C "$root/root/norvale" reset -q --hard FETCH_HEAD
    git -C "$root/root/norvale" clean -q -fdx -e build/
}

# Runs in a mount namespace of its own: the chroot's root is a mount point, as
# on a real system, or its mountinfo has no "/" and the drive list no drive.
insideChroot() {
    local again=$1
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # How many jobs build and test is the caller's to say, on a machine others share.
    local parallel=() name
    for name in CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
        [ -z "${!name:-}" ] || parallel+=("$name=${!name}")
    done
    local run=(chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        LANG=C.UTF-8 TERM=dumb "${parallel[@]}" bash -c)
    if [ "$again" != --again ]; then
        echo "debian-check: bash scripts/run.sh"
        local status=0
        "${run[@]}" 'cd /root/norvale && bash scripts/run.sh' 2>&1 | tee "$root/run-output.txt" || status=$?
        if [ $status -eq 0 ] || ! grep -q 'no display to open the window on' "$root/run-output.txt"; then
            echo "debian-check: scripts/run.sh did not end with its no-display message" >&2
            return 1
        fi
    else
        # The test command may need packages added since: fetched here, with network.
        "${run[@]}" 'cd /root/norvale && bash scripts/deps.sh'
    fi
    echo "debian-check: bash scripts/test.sh (no network)"
    unshare --net --ipc bash -c 'ip link set lo up && exec "$@"' bash \
        "${run[@]}" 'cd /root/norvale && bash scripts/test.sh'
}

{
    echo "debian-check: $dist, $(git -C "$checkout" log -1 --format='%h %s'), $(date -u)"
    [ -e "$root/.norvale-ready" ] || makeChroot
    if [ "$again" = --again ] && [ -d "$root/root/norvale" ]; then
        updateClone
    else
        again=""
        freshClone
    fi
    status=0
    unshare --mount --propagation private bash -c \
        "set -euo pipefail; $(declare -f insideChroot); root='$root'; insideChroot '$again'" ||
        status=$?
    echo "debian-check: $dist ended with status $status, $(date -u)"
    exit $status
} 2>&1 | tee "$log"
