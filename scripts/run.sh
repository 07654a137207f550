#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Norvale and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNORVALE_BUILD_TESTS=OFF -DNORVALE_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target norvale -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "norvale: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Run it from a desktop session, or under a virtual one: xvfb-run -a build/release/app/norvale" >&2
    exit 1
fi
exec build/release/app/norvale
