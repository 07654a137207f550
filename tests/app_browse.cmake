# SPDX-License-Identifier: MIT
# Folder browsing in the real window.

# Runs the window in a process of its own: as another user than root, or
# where a fault could make it hang.
add_executable(tst_browse_helper app/tst_browse_helper.cpp)
target_link_libraries(tst_browse_helper PRIVATE norvale_options norvale_app Qt6::Test)
target_compile_definitions(tst_browse_helper PRIVATE NORVALE_SAVE_DIALOG="$<TARGET_FILE:norvale-save-dialog>")

norvale_add_test(tst_browse SOURCES app/tst_browse.cpp LIBS norvale_app)
target_compile_definitions(tst_browse PRIVATE BROWSE_HELPER="$<TARGET_FILE:tst_browse_helper>")
add_dependencies(tst_browse tst_browse_helper)
