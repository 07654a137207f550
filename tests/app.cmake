# SPDX-License-Identifier: MIT
# Tests of app/: the main window and start-up.

# The window's handlers reach for the default printer; with CUPS pointed at a
# socket where no server listens, the printing system cannot be reached and
# no real printer is used.
norvale_add_test(tst_window SOURCES app/tst_window.cpp LIBS norvale_app
    ENV "CUPS_SERVER=${CMAKE_CURRENT_BINARY_DIR}/no-cups-here.sock")

# Norvale's start-up run as a program of its own, with the real layout or with
# layouts that cannot be built.
add_executable(norvale_startup_helper app/norvale_startup_helper.cpp)
target_link_libraries(norvale_startup_helper PRIVATE norvale_options norvale_app Qt6::Test)
target_compile_definitions(norvale_startup_helper PRIVATE NORVALE_SAVE_DIALOG="$<TARGET_FILE:norvale-save-dialog>"
    NORVALE_SAVE_DIALOG_DRIVER="$<TARGET_FILE:norvale_savedialog_driver>")
qt_add_resources(norvale_startup_helper "broken_layouts" PREFIX "/broken" BASE app/layouts
    FILES app/layouts/unknown-class.json app/layouts/unknown-handler.json)

norvale_add_test(tst_startup SOURCES app/tst_startup.cpp LIBS Qt6::Core)
target_compile_definitions(tst_startup PRIVATE NORVALE_STARTUP_HELPER="$<TARGET_FILE:norvale_startup_helper>"
    NORVALE_ICON_SIZES=${NORVALE_ICON_SIZE_LIST})
add_dependencies(tst_startup norvale_startup_helper)

# The window on denser screens: scaled twice by Qt's device pixel ratio, by a
# fractional ratio, and twice by the screen's logical resolution alone.
norvale_add_test(tst_highdensity SOURCES app/tst_highdensity.cpp LIBS norvale_app ENV QT_SCALE_FACTOR=2)
add_test(NAME tst_highdensity_fractional COMMAND tst_highdensity)
add_test(NAME tst_highdensity_logical COMMAND tst_highdensity)
get_test_property(tst_highdensity ENVIRONMENT highdensity_env)
list(REMOVE_ITEM highdensity_env QT_SCALE_FACTOR=2)
set_tests_properties(tst_highdensity_fractional PROPERTIES TIMEOUT 300 LABELS quick
    ENVIRONMENT "${highdensity_env};QT_SCALE_FACTOR=1.5")
set_tests_properties(tst_highdensity_logical PROPERTIES TIMEOUT 300 LABELS quick
    ENVIRONMENT "${highdensity_env};QT_ENABLE_HIGHDPI_SCALING=0;QT_FONT_DPI=192")
