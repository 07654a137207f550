#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Norvale with its tests and runs them, then
# names the cases that were skipped, and why (as root on Debian, a skip fails).
# --sanitize builds and runs them under AddressSanitizer and UBSan instead,
# --tsan under ThreadSanitizer; what follows either goes to ctest (-R NAME).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=build/test
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "${1:-}" in
--sanitize)
    build=build/sanitize
    options=(-DCMAKE_BUILD_TYPE=Debug -DNORVALE_SANITIZE=ON)
    shift
    ;;
--tsan)
    build=build/tsan
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_TSAN=ON)
    shift
    ;;
esac
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Passing tests keep their whole output in the log, where their skips are read.
status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --test-output-size-passed 100000000 "$@") |
    tee "$build/ctest-output.txt" || status=$?
bash scripts/skipped-cases.sh "$build" "$build/ctest-output.txt" || status=1
exit $status
