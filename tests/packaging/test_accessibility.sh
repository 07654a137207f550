#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the program's window through the real accessibility bus, as a screen
# reader does: a private D-Bus session starts the AT-SPI bus and registry, the
# program runs on a virtual X display, accessibility_tree.py checks the tree.
#
#   test_accessibility.sh PROGRAM
#
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

for tool in dbus-run-session xvfb-run xauth; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
if [[ ! -x /usr/libexec/at-spi-bus-launcher ]] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: at-spi2-core or python3-pyatspi is not installed"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvale-a11y.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/Documents"
mkdir -m 700 "$scratch/runtime"

# The bus is our own, started here and gone with the test: nothing reaches the
# machine's session, and nothing relies on a bus being started on demand.
# GIO_USE_VFS keeps the bus launcher of newer at-spi2-core from having gvfsd
# started, whose FUSE folder in the runtime folder would hold up the clean-up.
env -i PATH="$PATH" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 GIO_USE_VFS=local \
    dbus-run-session -- xvfb-run -a -s '-screen 0 1280x1024x24' \
    "$python" "$here/accessibility_tree.py" "$program" "$scratch/Documents"
