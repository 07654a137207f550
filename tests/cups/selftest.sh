#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves the private CUPS harness: a PDF printed to the capture queue comes
# back byte for byte with its title, the queue is the default destination,
# --no-queue leaves no default, and stop leaves no process behind.
set -euo pipefail
export LC_ALL=C LANG=C
unset CUPS_SERVER LPDEST PRINTER

harness=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/cups-harness.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/cups-selftest.XXXXXX")
failures=0

cleanup() {
    "$harness" stop "$work/queue" 2>/dev/null || true
    "$harness" stop "$work/bare" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}

same_text() {
    [[ $1 == "$2" ]] || { printf '  expected [%s]\n  got      [%s]\n' "$2" "$1" >&2; return 1; }
}

# Every process of the daemon's session is gone, the daemon included.
daemon_gone() {
    local sid=$1 file stat state session
    for file in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$file" || continue
        read -r state _ _ session _ <<<"${stat##*) }"
        if [[ $session == "$sid" && $state != Z ]]; then
            echo "  left behind: ${file%/stat}" >&2
            return 1
        fi
    done
}

make_pdf() {
    printf '%s\n' '%!PS' \
        '/Helvetica findfont 24 scalefont setfont' \
        "72 700 moveto ($2) show showpage" \
        '72 700 moveto (second page) show showpage' >"$work/$1.ps"
    ps2pdf "$work/$1.ps" "$work/$1.pdf"
}

# shellcheck disable=SC2016  # the $ is part of the title
odd_title='Liste du dossier é "x" $HOME'
make_pdf first 'capture selftest'
make_pdf second 'another job'

# A queue that captures.
line=$("$harness" start "$work/queue")
check "start prints the export line" same_text "$line" "export CUPS_SERVER=$work/queue/cups.sock"
eval "$line"
check "lpstat reports capture as the default" \
    same_text "$(lpstat -d)" "system default destination: capture"

lp -d capture -t 'Norvale' "$work/first.pdf" >/dev/null
lp -t "$odd_title" <"$work/second.pdf" >/dev/null
check "both jobs are captured" "$harness" wait-jobs "$work/queue" 2 30
check "the first PDF arrives unchanged" cmp "$work/first.pdf" "$work/queue/jobs/1.pdf"
check "the second PDF, sent to the default from stdin, arrives unchanged" \
    cmp "$work/second.pdf" "$work/queue/jobs/2.pdf"
check "the first title is the job title alone" cmp <(printf '%s' 'Norvale') "$work/queue/jobs/1.title"
check "a title with blanks, quotes and accents arrives as given" \
    cmp <(printf '%s' "$odd_title") "$work/queue/jobs/2.title"
# shellcheck disable=SC2016  # expanded by the inner shell
check "waiting for more jobs than were sent fails" \
    bash -c '! "$1" wait-jobs "$2" 3 1 2>/dev/null' _ "$harness" "$work/queue"

pid=$(<"$work/queue/cupsd.pid")
"$harness" stop "$work/queue"
check "stop ends the daemon and everything it started" daemon_gone "$pid"
check "stop removes the socket and the pid file" \
    test ! -e "$work/queue/cups.sock" -a ! -e "$work/queue/cupsd.pid"
check "a stopped daemon answers nothing" bash -c '! lpstat -r 2>/dev/null | grep -q "is running"'
check "stopping twice is harmless" "$harness" stop "$work/queue" 2>/dev/null

# A daemon without any queue.
line=$("$harness" start "$work/bare" --no-queue)
eval "$line"
check "without a queue there is no default destination" \
    same_text "$(lpstat -d 2>&1)" "no system default destination"
check "without a queue there is no printer" same_text "$(lpstat -p 2>/dev/null)" ""
pid=$(<"$work/bare/cupsd.pid")
"$harness" stop "$work/bare"
check "the bare daemon leaves nothing behind" daemon_gone "$pid"

if (( failures )); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
