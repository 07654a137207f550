// SPDX-License-Identifier: MIT
#include "app/Startup.h"

// Hands the arguments to runNorvale and returns its exit code.
int main(int argc, char *argv[])
{
    return runNorvale(argc, argv);
}
