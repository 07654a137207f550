#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Norvale, opens it on a virtual X display in a demo folder and saves a
# picture of its window to docs/window.png, then the same on a screen scaled
# twice (Qt's device pixel ratio 2, as on most recent laptops) to
# docs/window@2x.png.
# BUILD_DIR chooses the build folder (default build/release, as scripts/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
if ! command -v xwininfo >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends x11-utils
fi

build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORVALE_BUILD_TESTS=OFF -DNORVALE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target norvale -j"$(nproc)"
norvale=$(realpath "$build/app/norvale")

demo=$(mktemp -d "${TMPDIR:-/tmp}/norvale-demo.XXXXXX")
trap 'rm -rf "$demo"' EXIT
folder="$demo/Documents"
mkdir -p "$folder/Archives" "$folder/Courrier" "$folder/Photos"
for name in "Budget 2024.xls" "Compte rendu réunion.doc" "Facture-0042.pdf" "lisez-moi.txt" \
            "notes.txt" "Photo vacances.jpg" "Plan du jardin.png" "Rapport annuel.docx" \
            "Recette crêpes.txt" "Sauvegarde.zip" "setup.exe" "todo.md" ".cache"; do
    echo "$name" >"$folder/$name"
done

mkdir -p docs
mkdir -m 700 "$demo/runtime"
export XDG_RUNTIME_DIR="$demo/runtime"
# Runs on the virtual display: starts Norvale in the demo folder, waits until
# its window is mapped, lets it paint, takes the window alone into $1.
capture() {
    local shot=$1
    cd "$folder"
    "$norvale" &
    local pid=$! id="" info
    for _ in $(seq 150); do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "norvale ended before its window showed" >&2
            return 1
        fi
        info=$(xwininfo -name Norvale 2>/dev/null || true)
        if grep -q "IsViewable" <<<"$info"; then
            id=$(sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
            break
        fi
        sleep 0.2
    done
    if [ -z "$id" ]; then
        echo "no Norvale window on the display" >&2
        kill "$pid"
        return 1
    fi
    sleep 1
    timeout 30 import -window "$id" -define png:exclude-chunks=date,time "$shot"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
export folder norvale
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c "$(declare -f capture); capture $demo/window.png"
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2048x1536x24 -dpi 96" \
    bash -c "$(declare -f capture); capture $demo/window@2x.png"
for name in window.png window@2x.png; do
    cp "$demo/$name" "$root/docs/$name"
    echo "docs/$name: $(identify -format '%wx%h' "docs/$name")"
done
