# SPDX-License-Identifier: MIT
# The window with a real sshfs share of a local sshd in a network namespace
# of its own. Slow: it starts a server.
norvale_add_test(tst_sshfsshare SOURCES sshfs/tst_sshfsshare.cpp LIBS norvale_app
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/sshfs/with-sshfs-share.sh)
set_tests_properties(tst_sshfsshare PROPERTIES LABELS slow SKIP_RETURN_CODE 77 TIMEOUT 180)
