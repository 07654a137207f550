# Tests of assets/.
