#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The file list's reader against "ls -1" on folders of 10,000, 100,000 and
# 1,000,000 files, in the C.UTF-8 locale and in en_US.UTF-8.
#
#   bench/filelist.sh [path/to/bench_filelist]
#
# scripts/bench.sh builds and runs them all; to build by hand:
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target bench_filelist
# Times are the best of a few runs with the folder in the cache. The folders
# are made under $TMPDIR (or /tmp) and removed afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/release/bench/bench_filelist}
if [[ ! -x $program ]]; then
    echo "no benchmark program at $program (see the top of $0)" >&2
    exit 1
fi
runs=${RUNS:-3}
sizes=${SIZES:-"10000 100000 1000000"}

work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

locales=(C.UTF-8)
if locale -a 2>/dev/null | grep -qix 'en_US.utf-\?8'; then
    locales+=(en_US.UTF-8)
elif command -v localedef >/dev/null && [[ -f /usr/share/i18n/locales/en_US ]]; then
    # Not installed on this machine: built for this run only, for ls.
    mkdir "$work/locales"
    if localedef -i en_US -f UTF-8 "$work/locales/en_US.UTF-8" 2>/dev/null; then
        export LOCPATH=$work/locales
        locales+=(en_US.UTF-8)
    fi
fi

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }

printf '%-9s %-12s %10s %10s %7s %12s %12s %10s\n' \
    names locale reader_s ls_s ratio peak_B/name kept_B/name name_chars
for size in $sizes; do
    folder=$work/$size
    mkdir "$folder"
    "$program" make "$folder" "$size"
    for loc in "${locales[@]}"; do
        reader=$(LC_ALL=$loc "$program" read "$folder" "$runs")
        ls=$(LC_ALL=$loc "$program" ls "$folder" "$runs")
        reader_s=$(field seconds <<<"$reader")
        ls_s=$(field seconds <<<"$ls")
        ratio=$(awk -v a="$reader_s" -v b="$ls_s" 'BEGIN { printf "%.2f", a / b }')
        printf '%-9s %-12s %10s %10s %7s %12s %12s %10s\n' \
            "$(field names <<<"$reader")" "$loc" "$reader_s" "$ls_s" "$ratio" \
            "$(field peak_bytes_per_name <<<"$reader")" "$(field kept_bytes_per_name <<<"$reader")" \
            "$(field average_name_chars <<<"$reader")"
    done
    rm -rf "$folder"
done
