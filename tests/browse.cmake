# SPDX-License-Identifier: MIT
# Tests of browse/.
norvale_add_test(tst_folderpath SOURCES browse/tst_folderpath.cpp LIBS norvale_browse_core)
norvale_add_test(tst_fitpath SOURCES browse/tst_fitpath.cpp LIBS norvale_browse_core)
norvale_add_test(tst_filemask SOURCES browse/tst_filemask.cpp LIBS norvale_browse_core)
norvale_add_test(tst_nameorder SOURCES browse/tst_nameorder.cpp LIBS norvale_browse_core)
norvale_add_test(tst_folderreader SOURCES browse/tst_folderreader.cpp LIBS norvale_browse_core)
norvale_add_test(tst_currentfolder SOURCES browse/tst_currentfolder.cpp LIBS norvale_browse_core)
norvale_add_test(tst_volumes SOURCES browse/tst_volumes.cpp LIBS norvale_browse_core)
norvale_add_test(tst_filelistbox SOURCES browse/tst_filelistbox.cpp LIBS norvale_browse)
