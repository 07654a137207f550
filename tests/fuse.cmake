# SPDX-License-Identifier: MIT
# Tests of the test suite's own FUSE file system.
norvale_add_test(tst_blockingfs SOURCES fuse/tst_blockingfs.cpp LIBS norvale_blockingfs)
# Each mount of the test file system removes the mounts whose test has ended,
# and tst_blockingfs makes such a mount to see it removed: one at a time.
set_tests_properties(tst_blockingfs PROPERTIES RESOURCE_LOCK blockingfs_mounts)

# The real window on a share that does not answer.
norvale_add_test(tst_deadshare SOURCES fuse/tst_deadshare.cpp LIBS norvale_app norvale_blockingfs)
target_compile_definitions(tst_deadshare PRIVATE NORVALE_STARTUP_HELPER="$<TARGET_FILE:norvale_startup_helper>")
add_dependencies(tst_deadshare norvale_startup_helper)
set_tests_properties(tst_deadshare PROPERTIES RESOURCE_LOCK blockingfs_mounts)

# Saving the listing in the real window on a share whose calls fail late,
# or that is given up while it waits.
norvale_add_test(tst_failingshare SOURCES fuse/tst_failingshare.cpp LIBS norvale_app norvale_blockingfs)
target_compile_definitions(tst_failingshare PRIVATE NORVALE_STARTUP_HELPER="$<TARGET_FILE:norvale_startup_helper>")
add_dependencies(tst_failingshare norvale_startup_helper)
set_tests_properties(tst_failingshare PROPERTIES RESOURCE_LOCK blockingfs_mounts)

# The save dialog's helper on a share that does not answer, its places and keys.
norvale_add_test(tst_savedialog SOURCES fuse/tst_savedialog.cpp LIBS norvale_app norvale_blockingfs)
add_dependencies(tst_savedialog norvale_savedialog_driver norvale-save-dialog)
set_tests_properties(tst_savedialog PROPERTIES RESOURCE_LOCK blockingfs_mounts)

# The same on a real X display: Escape in a dialog held by the share. No
# session bus is launched, which would write ~/.dbus.
norvale_add_test(tst_savedialogx11 SOURCES fuse/tst_savedialogx11.cpp LIBS norvale_app norvale_blockingfs
    ENV "QT_QPA_PLATFORM=xcb" "DBUS_SESSION_BUS_ADDRESS=disabled:"
    WRAPPER xvfb-run -a -s "-screen 0 1024x768x24")
add_dependencies(tst_savedialogx11 norvale_savedialog_driver norvale-save-dialog)
set_tests_properties(tst_savedialogx11 PROPERTIES RESOURCE_LOCK blockingfs_mounts)
