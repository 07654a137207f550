# Tests of browse/.
norvale_add_test(tst_folderpath SOURCES tst_folderpath.cpp LIBS norvale_browse_core)
norvale_add_test(tst_fitpath SOURCES tst_fitpath.cpp LIBS norvale_browse_core)
norvale_add_test(tst_filemask SOURCES tst_filemask.cpp LIBS norvale_browse_core)
norvale_add_test(tst_nameorder SOURCES tst_nameorder.cpp LIBS norvale_browse_core)
norvale_add_test(tst_folderreader SOURCES tst_folderreader.cpp LIBS norvale_browse_core)
norvale_add_test(tst_currentfolder SOURCES tst_currentfolder.cpp LIBS norvale_browse_core)
norvale_add_test(tst_volumes SOURCES tst_volumes.cpp LIBS norvale_browse_core)
