#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program (the last argument) with a real sshfs share mounted:
# sshd with a configuration of its own serves loopback in a network
# namespace of its own, with key authentication, and sshfs mounts a folder
# of it. The program gets NORVALE_SSHFS_SHARE, the mount point, and
# NORVALE_SSHFS_SOURCE, the source as sshfs names it.
set -euo pipefail

if [[ $(id -u) != 0 ]]; then
    echo "SKIP: a network namespace of its own needs root"
    exit 77
fi
for tool in /usr/sbin/sshd sshfs ssh-keygen unshare; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/deps.sh installs it)"
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-sshfs.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Remote/Home/Jean" "$work/mnt/Share"
echo "on the share" >"$work/Remote/Home/Jean/a.txt"
ssh-keygen -q -t ed25519 -N "" -f "$work/host_key"
ssh-keygen -q -t ed25519 -N "" -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"
cat >"$work/sshd_config" <<CONF
Port 2222
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd.pid
Subsystem sftp internal-sftp
CONF

inner() {
    local work=$1
    shift
    ip link set lo up
    # sshd wants its privilege separation folder; this /run is the namespace's.
    mount -t tmpfs -o mode=755 norvale-run /run
    mkdir -p /run/sshd
    /usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log"
    local source=root@127.0.0.1:$work/Remote/Home
    sshfs -o port=2222,IdentityFile="$work/client_key",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null \
        -o BatchMode=yes "$source" "$work/mnt/Share"
    local status=0
    NORVALE_SSHFS_SHARE=$work/mnt/Share NORVALE_SSHFS_SOURCE=$source "$@" || status=$?
    umount -l "$work/mnt/Share" || true
    kill "$(cat "$work/sshd.pid")" || true
    return "$status"
}
export -f inner
unshare --net --mount --propagation private bash -c 'inner "$@"' bash "$work" "$@"
