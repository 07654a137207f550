# SPDX-License-Identifier: MIT
# Tests of assets/.
norvale_add_test(tst_assets SOURCES assets/tst_assets.cpp LIBS norvale_assets Qt6::Gui)
