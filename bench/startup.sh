#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up time of Norvale against a minimal Qt Widgets program that opens an
# empty window of the same size, on a virtual X display of its own: Norvale in
# an empty folder and in a folder of 100,000 files, the minimal program in the
# empty folder, taking turns in every round. The minimal program with one line
# of text ("minimal_text") shows what setting up fonts alone costs, which an
# empty window never does.
#
#   bench/startup.sh [BUILD-FOLDER]
#
# scripts/bench.sh builds and runs them all; to build by hand:
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target norvale bench_startup_minimal bench_startup_probe
#
# bench_startup_probe launches each program and watches the X server: "map" is
# the moment the window is mapped, "paint" the moment the program's first frame
# covers it, "cpu" the processor time the program had used by then (which the
# machine's other work does not stretch). Times are medians over RUNS rounds
# (default 31, as single start-ups scatter by a tenth on a shared machine),
# after one round that is not counted; ratios are against the empty minimal
# window, and, in the text_ columns, against the window with one line of text,
# which sets up fonts as every window that shows text does.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
norvale=$build/app/norvale
minimal=$build/bench/bench_startup_minimal
probe=$build/bench/bench_startup_probe
for program in "$norvale" "$minimal" "$probe"; do
    if [[ ! -x $program ]]; then
        echo "no program at $program (see the top of $0)" >&2
        exit 1
    fi
done
runs=${RUNS:-31}
files=${FILES:-100000}

work=$(mktemp -d "${TMPDIR:-/tmp}/norvale-startup.XXXXXX")
server=
bus=
cleanup() {
    [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    [[ -n $bus ]] && kill "$bus" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/empty" "$work/full"
(cd "$work/full" && seq -f 'file%06.0f.txt' 1 "$files" | xargs touch)

# A display of our own; Xvfb writes its number once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
read -r -t 10 display <"$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display
export LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
unset QT_QPA_PLATFORM
# A session bus of our own, as every desktop has one. Without it, Qt's D-Bus
# library would start one through dbus-launch in every program that has no
# guard against it, as the minimal program has none: some 25 ms that no user
# waits for.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS

# One launch: prints "map_ms paint_ms cpu_ms".
launch() {
    local folder=$1 title=$2 result
    shift 2
    result=$(cd "$folder" && "$probe" "$title" "$@")
    sed 's/map_ms=\([^ ]*\) paint_ms=\([^ ]*\) cpu_ms=\([^ ]*\)/\1 \2 \3/' <<<"$result"
}

# name|folder|window title|program|argument
cases=("minimal|$work/empty|Minimal|$minimal|"
       "minimal_text|$work/empty|Minimal|$minimal|text"
       "norvale|$work/empty|Norvale|$norvale|"
       "norvale_${files}|$work/full|Norvale|$norvale|")
for ((round = 0; round <= runs; round++)); do
    for entry in "${cases[@]}"; do
        IFS='|' read -r name folder title program argument <<<"$entry"
        times=$(launch "$folder" "$title" "$program" ${argument:+"$argument"})
        ((round == 0)) || echo "$name $times" >>"$work/times"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/times" | median; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
base_map=$(column_of minimal 2)
base_paint=$(column_of minimal 3)
base_cpu=$(column_of minimal 4)
text_map=$(column_of minimal_text 2)
text_paint=$(column_of minimal_text 3)
echo "start-up to the window, median of $runs rounds ($(nproc) CPUs, Xvfb)"
printf '%-16s %9s %9s %9s %10s %12s %10s %15s %17s\n' program map_ms paint_ms cpu_ms map_ratio paint_ratio cpu_ratio \
    text_map_ratio text_paint_ratio
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    map=$(column_of "$name" 2)
    paint=$(column_of "$name" 3)
    cpu=$(column_of "$name" 4)
    printf '%-16s %9.1f %9.1f %9.1f %10s %12s %10s %15s %17s\n' "$name" "$map" "$paint" "$cpu" \
        "$(ratio "$map" "$base_map")" "$(ratio "$paint" "$base_paint")" "$(ratio "$cpu" "$base_cpu")" \
        "$(ratio "$map" "$text_map")" "$(ratio "$paint" "$text_paint")"
done
