# SPDX-License-Identifier: MIT
# Tests of listing/.

norvale_add_test(tst_printlisting SOURCES listing/tst_printlisting.cpp LIBS norvale_listing_core)
norvale_add_test(tst_textlisting SOURCES listing/tst_textlisting.cpp LIBS norvale_listing_core)

# Saves a listing as another user, for the cases that root would write anyway.
add_executable(savelisting_helper listing/savelisting_helper.cpp)
target_link_libraries(savelisting_helper PRIVATE norvale_options norvale_listing_core)
norvale_add_test(tst_savelisting SOURCES listing/tst_savelisting.cpp LIBS norvale_listing_core)
target_compile_definitions(tst_savelisting PRIVATE SAVELISTING_HELPER="$<TARGET_FILE:savelisting_helper>")
add_dependencies(tst_savelisting savelisting_helper)

# Printing: a private CUPS daemon whose queues keep each job as PDF, the raw
# default queue and the PPD queues with papers of their own, started afresh
# for the run (a daemon left by an interrupted run is stopped first). Its
# folder holds its socket, whose path has at most 107 bytes: under a build
# folder too long for that, a short folder of its own in /tmp, named after the
# build folder, which the harness makes and checks.
set(norvale_cups_dir ${CMAKE_BINARY_DIR}/cups)
string(LENGTH "${norvale_cups_dir}/cups.sock" norvale_cups_socket_length)
if(norvale_cups_socket_length GREATER 107)
    string(SHA1 norvale_build_hash "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${norvale_build_hash}" 0 12 norvale_build_hash)
    set(norvale_cups_dir /tmp/norvale-cups-${norvale_build_hash})
endif()
set(norvale_cups_harness ${PROJECT_SOURCE_DIR}/tests/cups/cups-harness.sh)
add_test(NAME cups_start
    COMMAND sh -c "\"$0\" stop \"$1\" 2>/dev/null; exec \"$0\" start \"$1\" --paper-queues"
    ${norvale_cups_harness} ${norvale_cups_dir})
add_test(NAME cups_stop COMMAND ${norvale_cups_harness} stop ${norvale_cups_dir})
set_tests_properties(cups_start PROPERTIES FIXTURES_SETUP cups LABELS quick)
set_tests_properties(cups_stop PROPERTIES FIXTURES_CLEANUP cups LABELS quick)

add_library(norvale_captured_jobs STATIC listing/CapturedJobs.cpp listing/CapturedJobs.h listing/CupsFaults.cpp
    listing/CupsFaults.h)
target_link_libraries(norvale_captured_jobs PUBLIC norvale_options Qt6::Gui Qt6::Test)

norvale_add_test(tst_printer SOURCES listing/tst_printer.cpp
    LIBS norvale_listing norvale_assets norvale_captured_jobs
    ENV "CUPS_SERVER=${norvale_cups_dir}/cups.sock")
# Tests that print to the shared queue count its jobs: one at a time.
set_tests_properties(tst_printer PROPERTIES FIXTURES_REQUIRED cups RESOURCE_LOCK cups)

# Names in every script, emoji from the colour font among them, on the shared queue.
norvale_add_test(tst_printscripts SOURCES listing/tst_printscripts.cpp
    LIBS norvale_listing norvale_assets norvale_captured_jobs
    ENV "CUPS_SERVER=${norvale_cups_dir}/cups.sock")
set_tests_properties(tst_printscripts PROPERTIES FIXTURES_REQUIRED cups RESOURCE_LOCK cups)

# Each case runs its own daemons and prints from a helper process.
add_executable(printer_helper listing/printer_helper.cpp)
target_link_libraries(printer_helper PRIVATE norvale_options norvale_listing norvale_assets)
norvale_add_test(tst_printer_faults SOURCES listing/tst_printer_faults.cpp LIBS norvale_captured_jobs)
target_compile_definitions(tst_printer_faults PRIVATE PRINTER_HELPER="$<TARGET_FILE:printer_helper>")
add_dependencies(tst_printer_faults printer_helper)

# The PPD queues of the test daemon, and the choice of the default destination.
norvale_add_test(tst_printerqueues SOURCES listing/tst_printerqueues.cpp
    LIBS norvale_listing_core norvale_captured_jobs
    ENV "CUPS_SERVER=${norvale_cups_dir}/cups.sock")
target_compile_definitions(tst_printerqueues PRIVATE PRINTER_HELPER="$<TARGET_FILE:printer_helper>")
add_dependencies(tst_printerqueues printer_helper)
set_tests_properties(tst_printerqueues PROPERTIES FIXTURES_REQUIRED cups RESOURCE_LOCK cups)

# Driverless printers emulated by ippeveprinter, behind a daemon of their own
# in namespaces of their own (tests/cups/ipp-printers.sh runs the program).
norvale_add_test(tst_printerdriverless SLOW SOURCES listing/tst_printerdriverless.cpp
    LIBS norvale_captured_jobs
    WRAPPER ${PROJECT_SOURCE_DIR}/tests/cups/ipp-printers.sh run ${CMAKE_BINARY_DIR}/ipp-printers)
target_compile_definitions(tst_printerdriverless PRIVATE PRINTER_HELPER="$<TARGET_FILE:printer_helper>")
add_dependencies(tst_printerdriverless printer_helper)
# Raster jobs go through CUPS's filters and the IPP backend: minutes, not seconds.
set_tests_properties(tst_printerdriverless PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
