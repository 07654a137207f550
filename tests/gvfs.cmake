# SPDX-License-Identifier: MIT
# The window with a real gvfs share: smbd, gvfsd and gvfsd-fuse on a private
# bus in a network namespace of their own. Slow: it starts a server.
norvale_add_test(tst_gvfsshare SOURCES gvfs/tst_gvfsshare.cpp LIBS norvale_app
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/gvfs/with-gvfs-share.sh)
set_tests_properties(tst_gvfsshare PROPERTIES LABELS slow SKIP_RETURN_CODE 77 TIMEOUT 180)
