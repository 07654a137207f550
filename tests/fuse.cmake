# SPDX-License-Identifier: MIT
# Tests of the test suite's own FUSE file system.
norvale_add_test(tst_blockingfs SOURCES fuse/tst_blockingfs.cpp LIBS norvale_blockingfs)

# The real window on a share that does not answer.
norvale_add_test(tst_deadshare SOURCES fuse/tst_deadshare.cpp LIBS norvale_app norvale_blockingfs)
target_compile_definitions(tst_deadshare PRIVATE NORVALE_STARTUP_HELPER="$<TARGET_FILE:norvale_startup_helper>")
add_dependencies(tst_deadshare norvale_startup_helper)
