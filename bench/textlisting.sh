#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The text listing through the window against "ls -1 > file" on folders of
# 100,000 and 1,000,000 files, in the C.UTF-8 locale.
#
#   bench/textlisting.sh [build folder]
#
# scripts/bench.sh builds and runs them all; to build by hand:
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target bench_filelist bench_textlisting
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
runs=${RUNS:-3}
sizes=${SIZES:-"100000 1000000"}
work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

for size in $sizes; do
    folder=$work/$size
    mkdir "$folder"
    "$build/bench/bench_filelist" make "$folder" "$size"
    "$build/bench/bench_textlisting" "$folder" "$runs"
    rm -rf "$folder"
done
