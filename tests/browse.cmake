# Tests of browse/.
