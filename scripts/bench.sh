#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release configuration into build/release, runs every benchmark
# under bench/ and prints the README's table of figures.
#
#   bash scripts/bench.sh
#
# Each benchmark's own report goes to stderr as it runs, the table to stdout.
# Wall-clock figures stretch with whatever else the machine is doing: take
# them on a quiet machine, or say under which load they were taken.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target norvale bench_filelist bench_textlisting bench_print \
    bench_startup_minimal bench_startup_probe bench_browse >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-benchmarks.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs one benchmark, keeping its report for the table.
run() {
    local name=$1
    shift
    echo "== bench/$name" >&2
    "$@" | tee "$work/$name" >&2
}
run filelist.sh bench/filelist.sh "$build/bench/bench_filelist"
run textlisting.sh bench/textlisting.sh "$build"
run print.sh bench/print.sh "$build/bench/bench_print"
run browse.sh bench/browse.sh "$build"
run startup.sh bench/startup.sh "$build"

thousands() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
row() { printf '| %s | %s | %s | %s |\n' "$@"; }

echo '| What | Norvale | Reference | Ratio |'
echo '|---|---|---|---|'
first=1
while read -r names locale reader ls ratio peak _; do
    [[ $locale == C.UTF-8 && $names =~ ^[0-9]+$ ]] || continue
    what="Read and sort a folder of $(thousands "$names") files (\`filelist.sh\`, C.UTF-8)"
    ((first)) || what="Same, $(thousands "$names") files"
    first=0
    row "$what" "$reader s" "\`ls -1\`: $ls s" "$ratio"
    last_peak=$peak last_names=$names
done <"$work/filelist.sh"
row "Memory per name at $(thousands "$last_names") files (peak while reading)" "$last_peak bytes" "" ""

first=1
while read -r line; do
    names=$(field names <<<"$line")
    what="Text listing of $(thousands "$names") names, click to closed file (\`textlisting.sh\`)"
    ((first)) || what="Same, $(thousands "$names") names"
    first=0
    row "$what" "$(field norvale_seconds <<<"$line") s" "\`ls -1 > file\`: $(field ls_seconds <<<"$line") s" \
        "$(field ratio <<<"$line")"
done < <(grep '^names=' "$work/textlisting.sh")

first=1
while read -r line; do
    names=$(field names <<<"$line")
    length=$(field length <<<"$line")
    what="Printed listing of $(thousands "$names") names of $length characters to the captured CUPS job (\`print.sh\`)"
    ((first)) || what="Same, $(thousands "$names") names of $length characters"
    first=0
    paps="paps: $(field paps_s <<<"$line") s"
    [[ $(field paps_s <<<"$line") != - ]] || paps="paps: not run"
    row "$what" \
        "$(field norvale_s <<<"$line") s, $(thousands "$(field norvale_pages <<<"$line")") pages, $(thousands "$(field norvale_bytes <<<"$line")") bytes" \
        "\`enscript \\| ps2pdf\`: $(field enscript_s <<<"$line") s, $(thousands "$(field enscript_bytes <<<"$line")") bytes; $paps; texttopdf through lp: $(field texttopdf_s <<<"$line") s" \
        "$(field norvale_time <<<"$line") (bytes $(field norvale_bytes_ratio <<<"$line"); paps $(field paps_time <<<"$line"), texttopdf $(field texttopdf_time <<<"$line"))"
done < <(grep '^names=' "$work/print.sh")

fitpath=$(grep '^fitpath ' "$work/browse.sh")
drives=$(grep '^drives ' "$work/browse.sh")
seconds_to_ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
row "Label text of a $(thousands "$(field path_bytes <<<"$fitpath")")-byte path (\`browse.sh\`)" \
    "$(seconds_to_ms "$(field fit_seconds <<<"$fitpath")") ms, $(field measures_per_call <<<"$fitpath") texts measured" \
    "measuring the path once: $(seconds_to_ms "$(field measure_once_seconds <<<"$fitpath")") ms" \
    "$(field ratio <<<"$fitpath")"
row "Drive list from a mountinfo of $(thousands "$(field mounts <<<"$drives")") mounts (\`browse.sh\`)" \
    "$(field list_seconds <<<"$drives") s" "reading its lines alone: $(field parse_seconds <<<"$drives") s" \
    "$(field ratio <<<"$drives")"

# Start-up: the rows of Norvale against the empty minimal window.
startup() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/startup.sh"; }
files=$(awk '$1 ~ /^norvale_[0-9]+$/ { sub("norvale_", "", $1); print $1 }' "$work/startup.sh")
for measure in "first frame|3|6" "window's mapping|2|5" "first frame, processor time|4|7"; do
    IFS='|' read -r what value ratio <<<"$measure"
    row "Start-up to the $what, empty folder (\`startup.sh\`, Xvfb)" "$(startup norvale "$value") ms" \
        "minimal Qt window: $(startup minimal "$value") ms" "$(startup norvale "$ratio")"
    row "Same, folder of $(thousands "$files") files" "$(startup "norvale_$files" "$value") ms" \
        "minimal Qt window: $(startup minimal "$value") ms" "$(startup "norvale_$files" "$ratio")"
done
# And against the window with one line of text, which sets up fonts as every
# window that shows text must.
for measure in "window's mapping|2|8" "first frame|3|9"; do
    IFS='|' read -r what value ratio <<<"$measure"
    row "Start-up to the $what, empty folder, against one line of text (\`startup.sh\`, Xvfb)" \
        "$(startup norvale "$value") ms" "window with one line of text: $(startup minimal_text "$value") ms" \
        "$(startup norvale "$ratio")"
    row "Same, folder of $(thousands "$files") files" "$(startup "norvale_$files" "$value") ms" \
        "window with one line of text: $(startup minimal_text "$value") ms" "$(startup "norvale_$files" "$ratio")"
done
