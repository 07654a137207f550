#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shortening a 4096-byte path for the label against measuring it once, and
# the drive list of 20,000 mounts against reading the mountinfo's lines.
#
#   bench/browse.sh [build folder]
#
# scripts/bench.sh builds the release configuration and runs it with the others.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
export LC_ALL=C.UTF-8
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/norvale-bench.XXXXXX")
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
    export XDG_RUNTIME_DIR
fi
"$build/bench/bench_browse" "${RUNS:-5}"
