# SPDX-License-Identifier: MIT
# The program as a desktop meets it: its Debian package, its names for
# screen readers, and Qt's own texts in the user's language.

# Built from this build folder, unpacked and started. A sanitizer build makes
# no package to ship: its program needs the sanitizers' run-time libraries.
# lintian alone takes minutes on a busy two-core machine.
if(NOT NORVALE_SANITIZE)
    add_test(NAME packaging COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/test_package.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(packaging PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RESOURCE_LOCK x_display LABELS slow
        ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8")
endif()

# On a display with the accessibility bus, so that the events a screen reader
# hears can be heard.
norvale_add_test(tst_accessiblenames SOURCES packaging/tst_accessiblenames.cpp LIBS norvale_app
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/packaging/with-accessibility-bus.sh)
set_tests_properties(tst_accessiblenames PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK x_display)

# What a screen reader gets: the window read through the real accessibility bus.
# xvfb-run picks a free display number, which two runs at once can both pick.
add_test(NAME accessibility COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/test_accessibility.sh $<TARGET_FILE:norvale>)
set_tests_properties(accessibility PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RESOURCE_LOCK x_display LABELS quick)

# A French user; the locale needs no system locale data, Qt reads it from the environment.
norvale_add_test(tst_qttranslations SOURCES packaging/tst_qttranslations.cpp LIBS norvale_app
    ENV LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8)

# What Orca itself says of the window, step by step, in French, on a private
# display and buses, with folders on the test's FUSE file system.
norvale_add_test(tst_orca SLOW SOURCES packaging/tst_orca.cpp LIBS norvale_browse_core norvale_blockingfs)
target_compile_definitions(tst_orca PRIVATE NORVALE_PROGRAM="$<TARGET_FILE:norvale>")
add_dependencies(tst_orca norvale)
set_tests_properties(tst_orca PROPERTIES TIMEOUT 600 RESOURCE_LOCK "x_display;blockingfs_mounts")

# The window under the desktops' light and dark themes, measured from its
# pixels on a private display.
norvale_add_test(tst_themes SLOW SOURCES packaging/tst_themes.cpp LIBS norvale_platform_core)
target_compile_definitions(tst_themes PRIVATE NORVALE_PROGRAM="$<TARGET_FILE:norvale>")
add_dependencies(tst_themes norvale)
set_tests_properties(tst_themes PROPERTIES TIMEOUT 300)
