#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Norvale with its tests and runs them, then
# names the cases that were skipped, and why (as root on Debian, a skip fails).
# --sanitize builds and runs them under AddressSanitizer and UBSan instead,
# --tsan under ThreadSanitizer; --quick runs only the tests labelled "quick"
# (all but the slow ones); other arguments go to ctest (-R NAME).
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, say how many
# jobs build and how many tests run at once; each is every core otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=build/test
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
selection=()
for option in "$@"; do
    case $option in
    --sanitize)
        build=build/sanitize
        options=(-DCMAKE_BUILD_TYPE=Debug -DNORVALE_SANITIZE=ON)
        ;;
    --tsan)
        build=build/tsan
        options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALE_TSAN=ON)
        ;;
    --quick) selection+=(-L quick) ;;
    *) selection+=("$option") ;;
    esac
done
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# Passing tests keep their whole output in the log, where their skips are read.
status=0
(cd "$build" && ctest "${selection[@]}" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" --test-output-size-passed 100000000) |
    tee "$build/ctest-output.txt" || status=$?
bash scripts/skipped-cases.sh "$build" "$build/ctest-output.txt" || status=1
exit $status
