# SPDX-License-Identifier: MIT
# Tests of platform/.
norvale_add_test(tst_errortext SOURCES platform/tst_errortext.cpp LIBS norvale_platform_core)
norvale_add_test(tst_layout SOURCES platform/tst_layout.cpp LIBS norvale_platform)
norvale_add_test(tst_pageturn SOURCES platform/tst_pageturn.cpp LIBS norvale_platform_core)
norvale_add_test(tst_filenames SOURCES platform/tst_filenames.cpp LIBS norvale_platform_core)
norvale_add_test(tst_worker SOURCES platform/tst_worker.cpp LIBS norvale_platform)
norvale_add_test(tst_renditionscale SOURCES platform/tst_renditionscale.cpp LIBS norvale_platform_core)
norvale_add_test(tst_renditions SOURCES platform/tst_renditions.cpp LIBS norvale_platform)
norvale_add_test(tst_selectioncolors SOURCES platform/tst_selectioncolors.cpp LIBS norvale_platform_core)
norvale_add_test(tst_captiontext SOURCES platform/tst_captiontext.cpp LIBS norvale_platform_core)
norvale_add_test(tst_uniformrowview SOURCES platform/tst_uniformrowview.cpp LIBS norvale_platform)
# A real X display with no window manager: the keyboard after a modal window closes.
# Without a session bus, libdbus would launch one for Qt's accessibility, which
# outlives the test and writes ~/.dbus: "disabled:" is an address that fails at once.
norvale_add_test(tst_modalfocus SOURCES platform/tst_modalfocus.cpp LIBS norvale_platform
    ENV "QT_QPA_PLATFORM=xcb" "DBUS_SESSION_BUS_ADDRESS=disabled:"
    WRAPPER xvfb-run -a -s "-screen 0 1024x768x24")
# The printed job's compaction, from its module.
norvale_add_test(tst_pdfcompaction SOURCES platform/tst_pdfcompaction.cpp LIBS norvale_platform)
# A real X display and keyboard, in the French layout: Alt and AltGr in text
# boxes; no session bus launched, as for the modal focus test.
norvale_add_test(tst_altletters SOURCES platform/tst_altletters.cpp LIBS norvale_platform
    ENV "QT_QPA_PLATFORM=xcb" "DBUS_SESSION_BUS_ADDRESS=disabled:"
    WRAPPER xvfb-run -a -s "-screen 0 1024x768x24")
