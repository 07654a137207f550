#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The printed listing of 10,000, 100,000 and 1,000,000 names, short (12
# characters) and long (60), from the call to the job captured by a private
# CUPS daemon, beside its peers on the same names in the same run:
#   - enscript laying them out in two columns under a page header, as
#     PostScript turned into PDF by ps2pdf (the reference of every ratio);
#   - paps, through ps2pdf where its release writes only PostScript;
#   - CUPS's own text filter: lp sends the text to a queue that takes PDF,
#     and texttopdf makes the job, timed until the queue's backend has it.
#
#   bench/print.sh [path/to/bench_print]
#
# scripts/bench.sh builds and runs them all; to build by hand:
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target bench_print
# Each figure is the best of $RUNS runs (default 3; one for 1,000,000 names),
# paps's of one: Debian 12's paps draws every glyph as a path, tens of times
# enscript's time, and is left out above $PAPS_MAX_NAMES names (default
# 100,000), where its fields read "-".
# $SIZES and $LENGTHS choose other counts and lengths. Every row is one line
# of name=value fields; the ratios are each peer's (or Norvale's) time and
# bytes over enscript's. Every job is counted once it is whole: the capture
# backend names a job's file only when it holds all of it. The daemon and
# the files live under $TMPDIR (or /tmp) and are removed afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/release/bench/bench_print}
if [[ ! -x $program ]]; then
    echo "no benchmark program at $program (see the top of $0)" >&2
    exit 1
fi
for tool in enscript ps2pdf paps lp pdfinfo iconv; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh)" >&2; exit 1; }
done
runs=${RUNS:-3}
sizes=${SIZES:-"10000 100000 1000000"}
lengths=${LENGTHS:-"12 60"}
paps_max_names=${PAPS_MAX_NAMES:-100000}
harness=$here/../tests/cups/cups-harness.sh
# The A4 queue of the test daemon that takes PDF: CUPS turns text into PDF for it.
text_queue=grey

# The daemon's socket path ($work/cups/cups.sock) has at most 107 bytes.
base=${TMPDIR:-/tmp}
socket=/norvale-print.XXXXXX/cups/cups.sock
((${#base} + ${#socket} <= 107)) || base=/tmp
work=$(mktemp -d "$base/norvale-print.XXXXXX")
cups=$work/cups
cleanup() {
    "$harness" stop "$cups" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# CUPS run by root runs texttopdf as the lp user, who must reach the daemon's
# folder; run by a user, the daemon and its filters stay that user.
chmod 0755 "$work"
if ((EUID == 0)) && ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$work" 2>/dev/null; then
    echo "the lp user cannot enter $work: give TMPDIR a folder that others may enter, such as /tmp" >&2
    exit 1
fi

# Only the private daemon's default counts, never the user's.
unset LPDEST PRINTER
export HOME=$work QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$work/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
eval "$("$harness" start "$cups" --paper-queues)"

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
ratio() { if [[ $1 == - ]]; then echo -; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; fi; }
jobs_in() { find "$1" -maxdepth 1 -name '*.pdf' | wc -l; }

# paps 0.6 writes PostScript only; later releases write PDF themselves.
if paps --help 2>&1 | grep -q -- '--format'; then
    paps_pdf() { paps --format=pdf --columns=2 --paper=a4 --header "$1" >"$2"; }
else
    paps_pdf() { paps --columns=2 --paper=a4 --header "$1" | ps2pdf - "$2"; }
fi

# lp returns once the daemon has the file; the job is done when the queue's backend has written it.
texttopdf_job() {
    local queue_jobs=$cups/queues/$text_queue before
    before=$(jobs_in "$queue_jobs")
    lp -d "$text_queue" -o media=A4 -o document-format=text/plain "$1" >/dev/null
    while (( $(jobs_in "$queue_jobs") == before )); do
        sleep 0.005
    done
    find "$queue_jobs" -maxdepth 1 -name '*.pdf' -newer "$work/names.txt" -printf '%T@ %p\n' | sort -n |
        tail -n 1 | cut -d' ' -f2
}

for size in $sizes; do
    for length in $lengths; do
        "$program" names "$size" "$length" >"$work/names.txt"
        iconv -f UTF-8 -t LATIN1 "$work/names.txt" >"$work/names.latin1"
        tries=$runs
        (( size < 1000000 )) || tries=1

        job= enscript_s= paps_s= texttopdf_s=
        for (( run = 0; run < tries; run++ )); do
            line=$("$program" print "$cups/jobs" "$size" "$length")
            job=$(best "$(field captured_seconds <<<"$line")" "$job")
            pdf=$(field job <<<"$line")
            bytes=$(field bytes <<<"$line")

            start=$(now)
            enscript --quiet --columns=2 --media=A4 --header='/home/anne/Documents||Page : $%' \
                --output=- "$work/names.latin1" | ps2pdf - "$work/enscript.pdf"
            enscript_s=$(best "$(since "$start")" "$enscript_s")

            if (( run == 0 && size <= paps_max_names )); then
                start=$(now)
                paps_pdf "$work/names.txt" "$work/paps.pdf"
                paps_s=$(since "$start")
            fi

            start=$(now)
            text_pdf=$(texttopdf_job "$work/names.txt")
            texttopdf_s=$(best "$(since "$start")" "$texttopdf_s")
        done
        enscript_bytes=$(stat -c %s "$work/enscript.pdf")
        paps_bytes=-
        if [[ -n $paps_s ]]; then
            paps_bytes=$(stat -c %s "$work/paps.pdf")
        else
            paps_s=-
        fi
        texttopdf_bytes=$(stat -c %s "$text_pdf")
        echo "names=$size length=$length" \
            "norvale_s=$job norvale_pages=$(pages "$pdf") norvale_bytes=$bytes" \
            "enscript_s=$enscript_s enscript_pages=$(pages "$work/enscript.pdf") enscript_bytes=$enscript_bytes" \
            "paps_s=$paps_s paps_bytes=$paps_bytes" \
            "texttopdf_s=$texttopdf_s texttopdf_bytes=$texttopdf_bytes" \
            "norvale_time=$(ratio "$job" "$enscript_s") paps_time=$(ratio "$paps_s" "$enscript_s")" \
            "texttopdf_time=$(ratio "$texttopdf_s" "$enscript_s")" \
            "norvale_bytes_ratio=$(ratio "$bytes" "$enscript_bytes")" \
            "paps_bytes_ratio=$(ratio "$paps_bytes" "$enscript_bytes")" \
            "texttopdf_bytes_ratio=$(ratio "$texttopdf_bytes" "$enscript_bytes")"
        rm -f "$cups"/jobs/* "$cups/queues/$text_queue"/* "$work/paps.pdf"
    done
done
