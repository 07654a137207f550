#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND where a screen reader listens: on a virtual X display, with a
# private session bus on which the accessibility bus runs, and Qt's
# accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), so that the program
# sends the events a screen reader hears. Nothing reaches the machine's own
# session, and the home and runtime folders are the run's own.
#
#   with-accessibility-bus.sh COMMAND [ARGUMENT...]
#
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

for tool in dbus-run-session xvfb-run xauth; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
launcher=/usr/libexec/at-spi-bus-launcher
if [[ ! -x $launcher ]]; then
    echo "SKIP: at-spi2-core is not installed"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvale-a11ybus.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/runtime"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# GIO's own local files only: the bus launcher of newer at-spi2-core (Debian
# testing) has the bus start gvfsd, whose FUSE folder in the runtime folder
# outlives the bus for a moment and then holds up the clean-up.
export GIO_USE_VFS=local

# The accessibility bus is started here, not on demand, and ends with the run.
dbus-run-session -- bash -c '
    "$0" --launch-immediately &
    bus=$!
    status=0
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@" || status=$?
    kill "$bus" 2>/dev/null || true
    exit "$status"
' "$launcher" "$@"
