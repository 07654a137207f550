# Tests of assets/.
norvale_add_test(tst_assets LIBS norvale_assets Qt6::Gui)
