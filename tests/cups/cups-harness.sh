#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private CUPS daemon for the printing tests. It lives entirely in one
# folder, answers on its own Unix socket only, and its queues hand every job,
# unchanged, to the capture backend. The machine's own CUPS is never read for
# settings, written or talked to.
#
# The raw queue "capture", the default destination, keeps its jobs in
# DIR/jobs. With --paper-queues the daemon also has the PPD queues of
# paper_queues below, each keeping its jobs in DIR/queues/NAME: queues with
# a paper and a printable area of their own, as ordinary printers have.
#
#   cups-harness.sh start DIR [--no-queue | --paper-queues]
#                                          prints: export CUPS_SERVER=DIR/cups.sock
#   cups-harness.sh stop DIR
#   cups-harness.sh wait-jobs DIR N [TIMEOUT-SECONDS]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
system_serverbin=/usr/lib/cups
start_timeout=30
socket_name=/cups.sock

# The PPD queues: name, colour device, default paper, then each paper as
# name:width:length:left:bottom:right:top, the paper and its printable
# (imageable) area in points. The tests that print on them expect these values.
paper_queues=(
    "letter True Letter Letter:612:792:18:0:594:792 A4:595:842:13:13:583:829"
    "a5 True A5 A5:420:595:18:19:402:577 A4:595:842:13:13:583:829"
    "roll True w216h720 w216h720:216:720:6:12:210:708"
    "label True w504h72 w504h72:504:72:12:0:492:72"
    "noa4 True Legal Legal:612:1008:18:36:594:972 Letter:612:792:18:0:594:792"
    "grey False A4 A4:595:842:13:13:583:829"
    "landscape True Letter Letter:612:792:18:0:594:792"
)
# Queue defaults set on the server beside the PPD's own.
landscape_default=orientation-requested-default=4

die() {
    echo "cups-harness: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start DIR [--no-queue | --paper-queues] | stop DIR | wait-jobs DIR N [TIMEOUT]" >&2
    exit 2
}

# The folder ends up in a device URI and a socket path: keep it to characters
# that need no quoting there, and short enough for a socket address.
folder_of() {
    local dir
    dir=$(realpath -m -- "$1")
    [[ $dir =~ ^[A-Za-z0-9._/+-]+$ ]] || die "folder '$dir' holds characters a device URI would have to escape"
    (( ${#dir} + ${#socket_name} < 108 )) || die "folder '$dir' is too long for a socket path"
    printf '%s' "$dir"
}

# Alive means running: a stopped daemon nobody has reaped yet is a zombie.
alive() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != [ZX] ]]
}

# The pid in DIR/cupsd.pid, if that process is still the daemon of DIR.
daemon_pid() {
    local dir=$1 pid
    [[ -f $dir/cupsd.pid ]] || return 1
    pid=$(<"$dir/cupsd.pid")
    [[ $pid =~ ^[0-9]+$ ]] && alive "$pid" || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "-c $dir/cupsd.conf" || return 1
    printf '%s' "$pid"
}

# Processes of the daemon's session: the daemon and whatever it started.
session_members() {
    local sid=$1 file stat session
    for file in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$file" || continue
        read -r _ _ _ session _ <<<"${stat##*) }"
        if [[ $session == "$sid" ]]; then
            file=${file#/proc/}
            echo "${file%/stat}"
        fi
    done
    return 0
}

write_config() {
    local dir=$1 user group system_group
    if (( EUID == 0 )); then
        user="lp"
        group="lp"
        system_group=root
    else
        # Unprivileged, the daemon and its children all run as the caller.
        user=$(id -un)
        group=$(id -gn)
        system_group=$group
    fi

    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir/etc
ServerBin $dir/serverbin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerKeychain $dir/etc/ssl
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
User $user
Group $group
SystemGroup $system_group
LogFileGroup $group
FileDevice No
CreateSelfSignedCerts No
CONF

    # No authentication: only whoever can reach the socket inside DIR talks
    # to this daemon.
    cat >"$dir/cupsd.conf" <<CONF
LogLevel info
MaxLogSize 0
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
ErrorPolicy abort-job
PreserveJobFiles No
DefaultPolicy open
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy open>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
}

# CUPS finds backends in ServerBin/backend: ours holds the capture backend
# only, so no job can reach a real device; the rest is the system's.
make_serverbin() {
    local dir=$1 entry
    mkdir -p "$dir/serverbin/backend"
    for entry in "$system_serverbin"/*; do
        [[ ${entry##*/} == backend ]] && continue
        ln -s "$entry" "$dir/serverbin/${entry##*/}"
    done
    cp "$here/capture-backend" "$dir/serverbin/backend/capture"
    if (( EUID == 0 )); then
        # Mode 0700 owned by root makes cupsd run it as root instead of lp,
        # so it can write into DIR/jobs whatever the modes above it.
        chown root:root "$dir/serverbin/backend/capture"
        chmod 0700 "$dir/serverbin/backend/capture"
    else
        chmod 0755 "$dir/serverbin/backend/capture"
    fi
}

# The PPD line of one paper (name:width:length:left:bottom:right:top) for one keyword.
paper_line() {
    local keyword=$1 fields
    IFS=: read -r -a fields <<<"$2"
    case $keyword in
        PageSize | PageRegion)
            echo "*$keyword ${fields[0]}: \"<</PageSize[${fields[1]} ${fields[2]}]>>setpagedevice\"" ;;
        ImageableArea) echo "*$keyword ${fields[0]}: \"${fields[3]} ${fields[4]} ${fields[5]} ${fields[6]}\"" ;;
        PaperDimension) echo "*$keyword ${fields[0]}: \"${fields[1]} ${fields[2]}\"" ;;
    esac
}

# A PPD for a printer that takes PDF as it is: the daemon hands the job
# unchanged to the backend, while the PPD gives the queue its papers, their
# printable areas, its default paper and whether it prints colour.
write_ppd() {
    local file=$1 name=$2 colour=$3 default=$4 paper keyword
    shift 4
    {
        cat <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "CAPTURE.PPD"
*Manufacturer: "Norvale tests"
*Product: "(Capture)"
*ModelName: "Capture $name"
*ShortNickName: "Capture $name"
*NickName: "Capture $name"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: $colour
*DefaultColorSpace: $([[ $colour == True ]] && echo RGB || echo Gray)
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*DefaultResolution: 300dpi
PPD
        for keyword in PageSize PageRegion; do
            echo "*OpenUI *$keyword/Media Size: PickOne"
            echo "*OrderDependency: 10 AnySetup *$keyword"
            echo "*Default$keyword: $default"
            for paper in "$@"; do
                paper_line "$keyword" "$paper"
            done
            echo "*CloseUI: *$keyword"
        done
        for keyword in ImageableArea PaperDimension; do
            echo "*Default$keyword: $default"
            for paper in "$@"; do
                paper_line "$keyword" "$paper"
            done
        done
    } >"$file"
}

add_paper_queues() {
    local dir=$1 entry name
    mkdir -p "$dir/ppd"
    for entry in "${paper_queues[@]}"; do
        # shellcheck disable=SC2086  # one field a word
        set -- $entry
        name=$1
        write_ppd "$dir/ppd/$name.ppd" "$@"
        mkdir -p "$dir/queues/$name"
        lpadmin -h "$dir/cups.sock" -p "$name" -E -v "capture:$dir/queues/$name" -P "$dir/ppd/$name.ppd" \
            -D "Job capture, $3" 2>>"$dir/log/lpadmin.err" || return 1
    done
    lpadmin -h "$dir/cups.sock" -p landscape -o "$landscape_default" 2>>"$dir/log/lpadmin.err"
}

cmd_start() {
    local dir queue=1 papers=0 pid deadline
    (( $# >= 1 && $# <= 2 )) || usage
    dir=$(folder_of "$1")
    if (( $# == 2 )); then
        case $2 in
            --no-queue) queue=0 ;;
            --paper-queues) papers=1 ;;
            *) usage ;;
        esac
    fi
    command -v cupsd >/dev/null || [[ -x /usr/sbin/cupsd ]] || die "cupsd is not installed"
    if pid=$(daemon_pid "$dir"); then
        die "a daemon already runs for $dir (pid $pid)"
    fi

    mkdir -p "$dir"
    # A folder in /tmp (see tests/listing.cmake) could have been made by anyone.
    [[ $(stat -c %u "$dir") == "$EUID" ]] && ! [[ -L $dir ]] && (( ($(stat -c %#a "$dir") & 022) == 0 )) ||
        die "folder '$dir' is not this user's own"
    rm -rf "${dir:?}/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/serverbin" "$dir/jobs" \
        "$dir/ppd" "$dir/queues"
    rm -f "$dir/cups.sock" "$dir/cupsd.pid" "$dir/cupsd.conf" "$dir/cups-files.conf"
    mkdir -p "$dir/etc" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/jobs"
    write_config "$dir"
    make_serverbin "$dir"

    # A session of its own, so that stop finds every process it started, and
    # no inherited output, so that a caller reading ours sees its end.
    setsid "$(command -v cupsd || echo /usr/sbin/cupsd)" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/cupsd.pid"

    deadline=$((SECONDS + start_timeout))
    until lpstat -h "$dir/cups.sock" -r 2>/dev/null | grep -q 'is running'; do
        if ! alive "$pid"; then
            tail -n 20 "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
            rm -f "$dir/cupsd.pid"
            die "cupsd stopped while starting (logs in $dir/log)"
        fi
        if (( SECONDS >= deadline )); then
            cmd_stop "$dir" >/dev/null 2>&1 || true
            die "cupsd did not answer on $dir/cups.sock within ${start_timeout}s"
        fi
        sleep 0.1
    done

    if (( queue )); then
        if ! lpadmin -h "$dir/cups.sock" -p capture -E -v "capture:$dir/jobs" -m raw \
                -D "Job capture" 2>"$dir/log/lpadmin.err" ||
           ! lpadmin -h "$dir/cups.sock" -d capture 2>>"$dir/log/lpadmin.err"; then
            cat "$dir/log/lpadmin.err" >&2
            cmd_stop "$dir" >/dev/null 2>&1 || true
            die "could not set up the capture queue"
        fi
    fi
    if (( papers )) && ! add_paper_queues "$dir"; then
        cat "$dir/log/lpadmin.err" >&2
        cmd_stop "$dir" >/dev/null 2>&1 || true
        die "could not set up the paper queues"
    fi
    echo "export CUPS_SERVER=$dir/cups.sock"
}

cmd_stop() {
    local dir pid deadline left
    (( $# == 1 )) || usage
    dir=$(folder_of "$1")
    if ! pid=$(daemon_pid "$dir"); then
        rm -f "$dir/cupsd.pid" "$dir/cups.sock"
        echo "cups-harness: no daemon runs for $dir" >&2
        return 0
    fi

    # On TERM cupsd stops its jobs' processes itself and leaves.
    kill -TERM "$pid" 2>/dev/null || true
    deadline=$((SECONDS + 15))
    while alive "$pid" && (( SECONDS < deadline )); do
        sleep 0.1
    done
    if alive "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    left=$(session_members "$pid")
    if [[ -n $left ]]; then
        # shellcheck disable=SC2086  # one pid a word
        kill -KILL $left 2>/dev/null || true
    fi
    rm -f "$dir/cupsd.pid" "$dir/cups.sock"
}

cmd_wait_jobs() {
    local dir want timeout deadline jobs=()
    (( $# >= 2 && $# <= 3 )) || usage
    dir=$(folder_of "$1")
    want=$2
    timeout=${3:-30}
    [[ $want =~ ^[0-9]+$ && $timeout =~ ^[0-9]+$ ]] || usage
    deadline=$((SECONDS + timeout))
    shopt -s nullglob
    while :; do
        jobs=("$dir"/jobs/[0-9]*.pdf)
        (( ${#jobs[@]} >= want )) && return 0
        if (( SECONDS >= deadline )); then
            die "${#jobs[@]} of $want jobs captured in $dir/jobs after ${timeout}s"
        fi
        sleep 0.1
    done
}

(( $# >= 1 )) || usage
command=$1
shift
case $command in
    start) cmd_start "$@" ;;
    stop) cmd_stop "$@" ;;
    wait-jobs) cmd_wait_jobs "$@" ;;
    *) usage ;;
esac
