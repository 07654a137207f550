// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// Starts Norvale: the application object with its title and icon, the main
// window from its stored layout, then the message loop. Returns the exit code:
// 0 after the window is closed, 1 when the window cannot be built or no
// display can be opened. The program has no options: of its arguments only
// its name, argv[0], is read.
int runNorvale(int argc, char *argv[], const QString &layoutResource = u":/app/Unit1.json"_s);
