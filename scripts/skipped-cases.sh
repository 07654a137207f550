#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Names every test case that a CTest run skipped, with its reason, from the
# run's log (each test's output: QtTest's "SKIP   :" lines, a script's
# "SKIP:" line) and from CTest's own output (a test that exited with its skip
# code). A skipped case did not run: as root on Debian, where every case can
# run (CI), any skip fails, but for a case whose reason says that it is "not
# available on this release", which a test says only where the part it needs
# cannot exist on the machine's release (a plug-in built for a newer Qt).
#
#   skipped-cases.sh BUILD-FOLDER CTEST-OUTPUT
set -euo pipefail

build=$1
ctestOutput=$2
log=$build/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "skipped-cases: no test log in $build" >&2; exit 1; }

# "3/40 Test: name" opens the output of a test.
cases=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $3 }
    /^SKIP   : / { sub(/^SKIP   : +/, ""); print test ": " $0 }
    /^SKIP: / { sub(/^SKIP: +/, ""); print test ": " $0 }
' "$log")
# Whole tests that CTest reports as skipped but that printed no reason.
while read -r name; do
    grep -q "^$name: " <<<"$cases" || cases+=$'\n'"$name: skipped (exit code 77), no reason given"
done < <(sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (Skipped)$/\1/p' "$ctestOutput")
cases=$(sed '/^$/d' <<<"$cases")
unavailable=$(grep -F ' not available on this release: ' <<<"$cases" || true)
cases=$(grep -vF ' not available on this release: ' <<<"$cases" || true)

if [ -n "$unavailable" ]; then
    echo "Test cases not available on this release ($(wc -l <<<"$unavailable")), which did not run:"
    sed 's/^/    /' <<<"$unavailable"
fi
if [ -z "$cases" ]; then
    if [ -z "$unavailable" ]; then echo "No test case skipped."; else echo "No other test case skipped."; fi
    exit 0
fi
echo "Skipped test cases ($(wc -l <<<"$cases")), which did not run:"
sed 's/^/    /' <<<"$cases"
if [ "$(id -u)" -eq 0 ] && [ -f /etc/debian_version ]; then
    echo "As root on Debian every case can run: a skipped case fails the run."
    exit 1
fi
