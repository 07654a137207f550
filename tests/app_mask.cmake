# SPDX-License-Identifier: MIT
# The mask entry box and the file-type list in the real window. One case
# prints after typing, so it uses the private CUPS daemon like the print tests.
norvale_add_test(tst_mask SOURCES app/tst_mask.cpp
    LIBS norvale_app norvale_captured_jobs
    ENV "CUPS_SERVER=${norvale_cups_dir}/cups.sock")
set_tests_properties(tst_mask PROPERTIES FIXTURES_REQUIRED cups RESOURCE_LOCK cups)
