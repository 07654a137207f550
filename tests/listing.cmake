# Tests of listing/.
