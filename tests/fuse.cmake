# SPDX-License-Identifier: MIT
# Tests of the test suite's own FUSE file system.
norvale_add_test(tst_blockingfs SOURCES fuse/tst_blockingfs.cpp LIBS norvale_blockingfs)
