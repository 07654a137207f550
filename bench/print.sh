#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The printed listing of 10,000 and 100,000 names, from the call to the job
# captured by a private CUPS daemon, beside enscript laying the same names out
# in two columns under a page header, as PostScript turned into PDF by ps2pdf.
#
#   bench/print.sh [path/to/bench_print]
#
# scripts/bench.sh builds and runs them all; to build by hand:
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target bench_print
# Each figure is the best of $RUNS runs (default 3). The daemon and the files
# live under $TMPDIR (or /tmp) and are removed afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/release/bench/bench_print}
if [[ ! -x $program ]]; then
    echo "no benchmark program at $program (see the top of $0)" >&2
    exit 1
fi
for tool in enscript ps2pdf pdfinfo iconv; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
runs=${RUNS:-3}
sizes=${SIZES:-"10000 100000"}
harness=$here/../tests/cups/cups-harness.sh

# The daemon's socket path ($work/cups/cups.sock) has at most 107 bytes.
base=${TMPDIR:-/tmp}
socket=/norvale-print.XXXXXX/cups/cups.sock
((${#base} + ${#socket} <= 107)) || base=/tmp
work=$(mktemp -d "$base/norvale-print.XXXXXX")
cleanup() {
    "$harness" stop "$work/cups" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# Only the private daemon's default counts, never the user's.
unset LPDEST PRINTER
export HOME=$work QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$work/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
eval "$("$harness" start "$work/cups")"

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

printf '%-8s | %-33s | %-24s | %s\n' "" "Norvale (call / job captured)" "enscript | ps2pdf" "Norvale / enscript"
printf '%-8s | %7s %8s %6s %10s | %7s %6s %10s | %6s %6s\n' \
    names call_s job_s pages bytes time_s pages bytes time bytes
for size in $sizes; do
    "$program" names "$size" >"$work/names.txt"
    iconv -f UTF-8 -t LATIN1 "$work/names.txt" >"$work/names.latin1"

    call= job= enscript_s=
    for (( run = 0; run < runs; run++ )); do
        line=$("$program" print "$work/cups/jobs" "$size")
        call=$(best "$(field call_seconds <<<"$line")" "$call")
        job=$(best "$(field captured_seconds <<<"$line")" "$job")
        pdf=$(field job <<<"$line")
        bytes=$(field bytes <<<"$line")

        start=$(now)
        enscript --quiet --columns=2 --media=A4 --header='/home/anne/Documents||Page : $%' \
            --output=- "$work/names.latin1" | ps2pdf - "$work/enscript.pdf"
        enscript_s=$(best "$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')" "$enscript_s")
    done
    enscript_bytes=$(stat -c %s "$work/enscript.pdf")
    printf '%-8s | %7s %8s %6s %10s | %7s %6s %10s | %6s %6s\n' \
        "$size" "$call" "$job" "$(pages "$pdf")" "$bytes" \
        "$enscript_s" "$(pages "$work/enscript.pdf")" "$enscript_bytes" \
        "$(awk -v a="$job" -v b="$enscript_s" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="$bytes" -v b="$enscript_bytes" 'BEGIN { printf "%.2f", a / b }')"
    rm -f "$work"/cups/jobs/*
done
