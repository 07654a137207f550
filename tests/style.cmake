# SPDX-License-Identifier: MIT
# The rules of docs/style.md that a script can check: literals, includes,
# guarded connections, test files, scripts and the formatting.
add_test(NAME style COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/style/check-style.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(style PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS quick)
