#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the pictures again into this folder. Usage: assets/generate.sh [BUILD-FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(dirname "$here")
build=${1:-$source_root/build-assets}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$source_root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target norvale_make_assets -j2
QT_QPA_PLATFORM=offscreen "$build/assets/norvale_make_assets" "$here"
