#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints a listing of 120 names through a private CUPS daemon (never the
# machine's own) and renders its first page to docs/printed-page.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_print -j"$(nproc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-page.XXXXXX")
harness=tests/cups/cups-harness.sh
trap '"$harness" stop "$work/cups" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir "$work/cups"
eval "$("$harness" start "$work/cups")"
unset LPDEST PRINTER
HOME=$work QT_QPA_PLATFORM=offscreen "$build/bench/bench_print" print "$work/cups/jobs" 120 >/dev/null
job=$(ls "$work"/cups/jobs/*.pdf | head -n 1)
mkdir -p docs
pdftoppm -f 1 -l 1 -r 40 -png -singlefile "$job" docs/printed-page
echo "docs/printed-page.png"
