# SPDX-License-Identifier: MIT
# The report of skipped cases that ends the README's test command.
add_test(NAME skip_report COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/skips/selftest.sh)
set_tests_properties(skip_report PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 120 LABELS quick)
