#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Driverless printers (IPP Everywhere) for the printing tests: printers
# emulated by ippeveprinter, each added to a private CUPS daemon
# (cups-harness.sh) as lpadmin -m everywhere adds a printer on the network.
# Everything runs in namespaces of its own: a network with only the loopback
# device up, so nothing is announced or sent beyond the machine, a /run of
# its own, where a private system bus and Avahi daemon live (ippeveprinter
# will not start without DNS-SD), and processes of its own, which the kernel
# ends when the command ends.
#
#   ipp-printers.sh run DIR COMMAND [ARG...]
#
# runs COMMAND with CUPS_SERVER naming the daemon's socket and exits with its
# status. The daemon lives in the private /run, which its filters and backends
# (run as lp) can reach wherever the checkout is, even in a mode-700 home; its
# logs are copied to DIR/log/cups at the end. The queues, each printer keeping
# the documents it received in DIR/received/QUEUE:
#   letter-raster  takes URF and PWG raster only, on US Letter by default
#   a4-pdf         takes PDF; its queue defaults to A4
#   a4-inexact     raster, reports its one paper, A4, as 209.9 x 297.04 mm
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
system_serverbin=/usr/lib/cups
cups=/run/norvale-cups

die() {
    echo "ipp-printers: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 run DIR COMMAND [ARG...]" >&2
    exit 2
}

write_bus_config() {
    local dir=$1
    cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/bus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    cat >"$dir/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
}

# A margin of 1/6 inch, in hundredths of a millimetre.
media_col() {
    cat <<COL
  MEMBER collection media-size { MEMBER integer x-dimension $1 MEMBER integer y-dimension $2 }
  MEMBER integer media-bottom-margin 423
  MEMBER integer media-left-margin 423
  MEMBER integer media-right-margin 423
  MEMBER integer media-top-margin 423
COL
}

# The printer that names A4 by its keyword but measures it 209.9 x 297.04 mm.
write_inexact_a4() {
    local file=$1 attribute
    {
        echo "ATTR keyword media-default iso_a4_210x297mm"
        echo "ATTR keyword media-supported iso_a4_210x297mm"
        echo "ATTR keyword media-ready iso_a4_210x297mm"
        for attribute in media-col-default media-col-ready media-col-database; do
            echo "ATTR collection $attribute {"
            media_col 20990 29704
            echo "}"
        done
        echo "ATTR collection media-size-supported { MEMBER integer x-dimension 20990 MEMBER integer y-dimension 29704 }"
        for attribute in media-bottom-margin media-left-margin media-right-margin media-top-margin; do
            echo "ATTR integer $attribute-supported 423"
        done
        # What a raster printer must describe for CUPS to make a queue of it.
        cat <<ATTRS
ATTR keyword media-source-supported main
ATTR keyword media-type-supported stationery
ATTR boolean color-supported false
ATTR keyword print-color-mode-default monochrome
ATTR keyword print-color-mode-supported monochrome
ATTR keyword sides-default one-sided
ATTR keyword sides-supported one-sided
ATTR resolution printer-resolution-default 300dpi
ATTR resolution printer-resolution-supported 300dpi
ATTR resolution pwg-raster-document-resolution-supported 300dpi
ATTR keyword pwg-raster-document-type-supported black_1,sgray_8
ATTR keyword urf-supported CP1,IS1,MT1,RS300,V1.4,W8
ATTR text printer-make-and-model "Inexact A4"
ATTRS
    } >"$file"
}

wait_for_port() {
    local port=$1 deadline=$((SECONDS + 20))
    until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
        (( SECONDS < deadline )) || return 1
        sleep 0.2
    done
}

start_printer() {
    local dir=$1 queue=$2 port=$3
    shift 3
    mkdir -p "$dir/received/$queue"
    ippeveprinter -n localhost -p "$port" -d "$dir/received/$queue" -k "$@" "$queue" \
        >"$dir/log/$queue.log" 2>&1 </dev/null &
    wait_for_port "$port" || die "ippeveprinter $queue did not answer (log in $dir/log/$queue.log)"
}

# The formats a queue takes, as the daemon announces them to its clients.
# ipptool's status judges the test file's own expectations, which a queue
# need not meet: only the answer is read.
queue_formats() {
    local queue=$1 socket
    socket=$(printf '%s' "$cups/cups.sock" | sed 's#/#%2F#g')
    { ipptool -tv "ipp://$socket/printers/$queue" get-printer-attributes.test 2>/dev/null || true; } |
        sed -n 's/^[[:space:]]*document-format-supported (.*) = //p'
}

# A queue is ready once it takes PDF, which the tests print; one made while
# the machine was very busy once did not, so it is made again then.
add_queue() {
    local dir=$1 queue=$2 port=$3 format=application/pdf attempt formats
    shift 3
    for attempt in 1 2 3; do
        lpadmin -h "$cups/cups.sock" -p "$queue" -E -v "ipp://localhost:$port/ipp/print" -m everywhere "$@" \
            2>>"$dir/log/lpadmin.err" || die "could not add $queue: $(cat "$dir/log/lpadmin.err")"
        formats=$(queue_formats "$queue")
        [[ ,$formats, == *",$format,"* ]] && return 0
        echo "ipp-printers: queue $queue takes [$formats], not $format (attempt $attempt)" >&2
        grep -h '^\*cupsFilter' "$cups/etc/ppd/$queue.ppd" >&2 || true
        lpadmin -h "$cups/cups.sock" -x "$queue" 2>>"$dir/log/lpadmin.err" || true
    done
    die "queue $queue never took $format"
}

cmd_inside() {
    local dir=$1 status=0
    shift
    ip link set lo up
    mount -t tmpfs tmpfs /run
    mkdir -p /run/avahi-daemon /run/dbus "$dir/log"
    write_bus_config "$dir"
    dbus-daemon --config-file="$dir/bus.conf" --fork
    # In the private /run: a socket path has at most 107 bytes, and DIR may be long.
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/bus.sock
    avahi-daemon -f "$dir/avahi.conf" --no-drop-root --no-chroot --no-rlimits -D

    write_inexact_a4 "$dir/a4-inexact.conf"
    # Colour and two-sided, so that every choice of the tests is one they offer.
    start_printer "$dir" letter-raster 8631 -2 -s 10,10 -f image/urf,image/pwg-raster
    start_printer "$dir" a4-pdf 8632 -2 -s 10,10 -f application/pdf
    start_printer "$dir" a4-inexact 8633 -a "$dir/a4-inexact.conf"

    mkdir -m 755 "$cups"
    eval "$("$here/cups-harness.sh" start "$cups" --no-queue)"
    # The queues reach their printers through CUPS's own IPP backend.
    cp -p "$system_serverbin/backend/ipp" "$cups/serverbin/backend/ipp"
    add_queue "$dir" letter-raster 8631
    add_queue "$dir" a4-pdf 8632 -o media-default=iso_a4_210x297mm
    add_queue "$dir" a4-inexact 8633
    "$@" || status=$?
    "$here/cups-harness.sh" stop "$cups" >/dev/null 2>&1 || true
    cp -r "$cups/log" "$dir/log/cups" 2>/dev/null || true
    return "$status"
}

cmd_run() {
    local dir namespaces=(--net --mount --pid --fork --mount-proc)
    (( $# >= 2 )) || usage
    dir=$(realpath -m -- "$1")
    shift
    for tool in ippeveprinter avahi-daemon dbus-daemon unshare ip ipptool; do
        command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || die "$tool is not installed"
    done
    # The daemon runs its filters and backend as lp and Avahi runs as avahi:
    # switching users needs root, which a user namespace does not give.
    if (( EUID != 0 )); then
        echo "SKIP: driverless printers need root (cupsd switches to lp, avahi-daemon to avahi)"
        exit 77
    fi
    rm -rf "${dir:?}/received" "$dir/log"
    mkdir -p "$dir"
    PATH=$PATH:/usr/sbin exec unshare "${namespaces[@]}" "$0" inside "$dir" "$@"
}

(( $# >= 1 )) || usage
command=$1
shift
case $command in
    run) cmd_run "$@" ;;
    inside) cmd_inside "$@" ;;
    *) usage ;;
esac
