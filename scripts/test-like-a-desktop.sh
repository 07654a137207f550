#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the test command (scripts/test.sh) as a contributor's desktop would:
# from a copy of this checkout under a long path inside a fresh private home
# folder (mode 700), with HOME there and TMPDIR=~/.cache/tmp, while a process
# plays the desktop's volume monitor (tests/support/volume-monitor.py looks
# into every new mount point at once). Afterwards, nothing may have been
# written under that home outside TMPDIR and the checkout.
#
#   test-like-a-desktop.sh [--user NAME] [--keep] [test.sh options...]
#
# --user NAME runs the copy, the monitor and the tests as NAME (from root),
# with the home folder NAME's own; by default they run as the caller. --keep
# leaves the folder in place and names it. The copy holds HEAD and the
# checkout's uncommitted changes. Exits with the test command's status, or 1
# when the home folder was written to.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

# Run by root, in a mount namespace of its own: the test mounts of other test
# runs on this machine (which remove those of ended tests) stay out of it, as
# on a desktop, and the volume monitor sees this run's mounts.
if ((EUID == 0)) && [[ -z ${NORVALE_DESKTOP_NAMESPACE:-} ]]; then
    exec unshare --mount --propagation private env NORVALE_DESKTOP_NAMESPACE=1 bash "$0" "$@"
fi

user=""
keep=false
options=()
while (($# > 0)); do
    case $1 in
    --user)
        user=$2
        shift
        ;;
    --keep) keep=true ;;
    *) options+=("$1") ;;
    esac
    shift
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvale-desktop.XXXXXX")
home=$scratch/home
# A path as long as a contributor's may be: the label, sockets and fixtures
# must all cope with it.
checkout=$home/src/projets-personnels/outils-du-bureau/un-dossier-au-nom-assez-long-pour-etre-raccourci/norvale
# The printing tests' daemon of a build folder this long lives in /tmp, named
# after the build folder (tests/listing.cmake): it goes with the copy.
cupsFolders() {
    local build
    for build in build/test build/sanitize; do
        printf '/tmp/norvale-cups-%s\n' "$(printf '%s' "$checkout/$build" | sha1sum | cut -c1-12)"
    done
}
cleanup() {
    [[ -n ${monitor:-} ]] && kill "$monitor" 2>/dev/null
    $keep && return
    rm -rf "$scratch"
    cupsFolders | xargs rm -rf
}
trap cleanup EXIT
mkdir -m 700 "$home"
mkdir -p "$home/.cache/tmp" "$(dirname "$checkout")"
chmod 700 "$home/.cache/tmp"

git clone -q --no-hardlinks "$repo" "$checkout"
# The uncommitted changes and new files too, as the checkout has them now.
git -C "$repo" ls-files -z --modified --others --exclude-standard |
    (cd "$repo" && tar --null -T - -cf -) | tar -C "$checkout" -xf -
git -C "$repo" ls-files -z --deleted | (cd "$checkout" && xargs -0 -r rm -f)

as=()
if [[ -n $user ]]; then
    uid=$(id -u "$user")
    gid=$(id -g "$user")
    touch "$scratch/monitor.log"
    chown -R "$uid:$gid" "$home" "$scratch/monitor.log"
    # The home itself stays private; the folder above it is open as /home is.
    chmod 755 "$scratch"
    as=(setpriv "--reuid=$uid" "--regid=$gid" --init-groups)
fi

environment=(env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME
    HOME="$home" TMPDIR="$home/.cache/tmp")
"${as[@]}" "${environment[@]}" /usr/bin/python3 "$repo/tests/support/volume-monitor.py" "$scratch/monitor.log" &
monitor=$!
touch "$scratch/started"
sleep 1
kill -0 "$monitor" || { echo "the volume monitor did not start" >&2; exit 1; }

status=0
(cd "$checkout" && "${as[@]}" "${environment[@]}" bash scripts/test.sh "${options[@]}") || status=$?

written=$(find "$home" \( -path "$home/.cache/tmp" -o -path "$checkout" \) -prune -o -newer "$scratch/started" \
    ! -path "$home" ! -path "$home/.cache" ! -path "$(dirname "$checkout")" -print)
echo "Volume monitor: $(wc -l <"$scratch/monitor.log" 2>/dev/null || echo 0) looks into mount points."
if [[ -n $written ]]; then
    echo "Written under HOME outside TMPDIR and the checkout:"
    sed 's/^/    /' <<<"$written"
    status=1
else
    echo "Nothing written under HOME outside TMPDIR and the checkout."
fi
$keep && echo "Kept: $scratch"
exit $status
