#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The skip report of scripts/test.sh on a CTest run of its own: a QtTest case
# that skipped, a script that exited with its skip code without a word and one
# that gave its reason are each named; as root on Debian the report fails the
# run, elsewhere it only names them; a case that its release cannot have is
# named apart and fails no run; a run without a skip passes.
set -euo pipefail
report=$(cd "$(dirname "$0")/../.." && pwd)/scripts/skipped-cases.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvale-skips.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A project named $1 of the tests given on standard input, whose outputs are
# those of the suite's kinds of test, run by CTest.
project() {
    local folder=$scratch/$1
    mkdir -p "$folder"
    {
        printf 'cmake_minimum_required(VERSION 3.25)\nproject(%s NONE)\nenable_testing()\n' "$1"
        cat
    } >"$folder/CMakeLists.txt"
    cmake -S "$folder" -B "$folder/build" >/dev/null
    (cd "$folder/build" && ctest --test-output-size-passed 100000000 >ctest-output.txt) || true
}

# The report on project $1's run: its text in output, its exit status in status.
reportOn() {
    status=0
    output=$(bash "$report" "$scratch/$1/build" "$scratch/$1/build/ctest-output.txt") || status=$?
}

project skips <<'CMAKE'
add_test(NAME tst_forced COMMAND sh -c "echo 'PASS   : TestForced::first()'; echo 'SKIP   : TestForced::asUser(daemon) forced: no other user here'; echo '   Loc: [tst_forced.cpp(12)]'; echo 'Totals: 1 passed, 0 failed, 1 skipped'")
add_test(NAME silent COMMAND sh -c "exit 77")
add_test(NAME told COMMAND sh -c "echo 'SKIP: xwininfo is not installed'; exit 77")
add_test(NAME passes COMMAND true)
set_tests_properties(silent told PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
reportOn skips
for line in 'tst_forced: TestForced::asUser(daemon) forced: no other user here' \
    'silent: skipped (exit code 77), no reason given' 'told: xwininfo is not installed'; do
    grep -qxF "    $line" <<<"$output" || fail "not named: $line"$'\n'"$output"
done
grep -q passes <<<"$output" && fail "a passing test named: $output"
if [ "$(id -u)" -eq 0 ] && [ -f /etc/debian_version ]; then
    [ $status -eq 1 ] || fail "a skip as root on Debian did not fail the run (status $status)"
else
    [ $status -eq 0 ] || fail "a skip failed the run of a user (status $status)"
fi

project none <<'CMAKE'
add_test(NAME tst_all COMMAND sh -c "echo 'PASS   : TestAll::first()'; echo 'Totals: 1 passed, 0 failed, 0 skipped'")
CMAKE
reportOn none
[ $status -eq 0 ] && [ "$output" = "No test case skipped." ] || fail "a run without a skip: $output (status $status)"

# A case that its release cannot have is named apart and fails no run, while
# another skip beside it still does.
newer="echo 'SKIP   : TestNewer::theme(newer) not available on this release: built for Qt 9'"
project release <<CMAKE
add_test(NAME tst_newer COMMAND sh -c "$newer")
CMAKE
reportOn release
expected='Test cases not available on this release (1), which did not run:
    tst_newer: TestNewer::theme(newer) not available on this release: built for Qt 9
No other test case skipped.'
[ $status -eq 0 ] && [ "$output" = "$expected" ] || fail "a case its release cannot have: $output (status $status)"

project mixed <<CMAKE
add_test(NAME tst_newer COMMAND sh -c "$newer")
add_test(NAME told COMMAND sh -c "echo 'SKIP: xwininfo is not installed'; exit 77")
set_tests_properties(told PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
reportOn mixed
grep -qxF '    told: xwininfo is not installed' <<<"$output" || fail "not named beside a case of a newer release: $output"
if [ "$(id -u)" -eq 0 ] && [ -f /etc/debian_version ]; then
    [ $status -eq 1 ] || fail "a skip beside a case of a newer release did not fail the run (status $status)"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "skip report checked"
