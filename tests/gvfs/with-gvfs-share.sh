#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program (the last argument) with a real gvfs share mounted, as
# GNOME and Xfce mount them: smbd serves a guest share on loopback in a
# network namespace of its own, gvfsd on a private session bus mounts it with
# `gio mount`, and gvfsd-fuse shows it under $XDG_RUNTIME_DIR/gvfs. The
# program gets NORVALE_GVFS_SHARE, the share's folder there, and
# NORVALE_SMBD_SESSION, the session of smbd's processes (to stop the server),
# and NORVALE_GVFS_URL, the share's address for `gio mount`.
set -euo pipefail

if [[ $(id -u) != 0 ]]; then
    echo "SKIP: a network namespace of its own needs root"
    exit 77
fi
for tool in /usr/sbin/smbd /usr/libexec/gvfsd /usr/libexec/gvfsd-fuse gio dbus-run-session unshare setsid; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/deps.sh installs it)"
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-gvfs.XXXXXX")
trap 'rm -rf "$work"' EXIT
port=4450
mkdir -p "$work"/{private,lock,state,cache,pid,ncalrpc,run,Share/Reports}
chmod 700 "$work/run"
echo "on the share" >"$work/Share/a.txt"
cat >"$work/smb.conf" <<CONF
[global]
  smb ports = $port
  interfaces = lo
  bind interfaces only = yes
  disable netbios = yes
  multicast dns register = no
  server role = standalone server
  map to guest = Bad User
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  private dir = $work/private
  lock directory = $work/lock
  state directory = $work/state
  cache directory = $work/cache
  pid directory = $work/pid
  ncalrpc dir = $work/ncalrpc
  log file = $work/log.%m
[Share]
  path = $work/Share
  guest ok = yes
  read only = no
  force user = root
CONF

# Inside the namespace: only lo, and mounts of its own.
inner() {
    local work=$1 port=$2
    shift 2
    ip link set lo up
    # smbd ends its whole process group when it stops: a session of its own.
    setsid /usr/sbin/smbd --foreground --no-process-group -s "$work/smb.conf" >"$work/smbd.out" 2>&1 &
    local smbd=$!
    for _ in $(seq 100); do
        [[ -s $work/pid/smbd.pid ]] && break
        sleep 0.1
    done
    export XDG_RUNTIME_DIR=$work/run NORVALE_SMBD_SESSION=$smbd
    export NORVALE_GVFS_SHARE=$work/run/gvfs/smb-share:port=$port,server=127.0.0.1,share=share
    export NORVALE_GVFS_URL=smb://127.0.0.1:$port/share/
    local status=0
    dbus-run-session -- bash -c '
        set -euo pipefail
        port=$1
        shift
        /usr/libexec/gvfsd >"$0/gvfsd.out" 2>&1 &
        gvfsd=$!
        for _ in $(seq 100); do
            grep -q " fuse.gvfsd-fuse " /proc/self/mountinfo && break
            sleep 0.1
        done
        gio mount -a "smb://127.0.0.1:$port/Share" </dev/null
        status=0
        "$@" || status=$?
        gio mount -u "smb://127.0.0.1:$port/share/" </dev/null || true
        kill "$gvfsd" || true
        exit "$status"
    ' "$work" "$port" "$@" || status=$?
    kill -CONT -- "-$smbd" 2>/dev/null || true
    kill "$smbd" 2>/dev/null || true
    wait "$smbd" 2>/dev/null || true
    return "$status"
}
export -f inner
unshare --net --mount --propagation private bash -c 'inner "$@"' bash "$work" "$port" "$@"
