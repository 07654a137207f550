#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Norvale with its tests and runs them.
# --sanitize builds and runs them under AddressSanitizer and UBSan instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

build=build/test
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    build=build/sanitize
    options=(-DCMAKE_BUILD_TYPE=Debug -DNORVALE_SANITIZE=ON)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
