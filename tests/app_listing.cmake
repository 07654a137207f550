# SPDX-License-Identifier: MIT
# The two listing buttons in the real window.
norvale_add_test(tst_textwindow SOURCES app/tst_textwindow.cpp LIBS norvale_app)

norvale_add_test(tst_printwindow SOURCES app/tst_printwindow.cpp
    LIBS norvale_app norvale_captured_jobs
    ENV "CUPS_SERVER=${norvale_cups_dir}/cups.sock")
# Tests that print to the shared queue count its jobs: one at a time.
set_tests_properties(tst_printwindow PROPERTIES FIXTURES_REQUIRED cups RESOURCE_LOCK cups)
