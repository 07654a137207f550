// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// Makes Alt with a key that no shortcut or mnemonic claims type nothing in every text box of the
// application (line edits, also those of combo boxes, spin boxes and dialogs such as the save
// dialog's name box, and text edits), as GTK's and KDE's boxes do: Qt would insert the letter,
// and a user who tries Alt+O for a button finds an "o" in the box. Keys that a mnemonic claims
// still reach it (Qt offers them to shortcuts before the box sees them), and AltGr, which is no
// Alt to Qt, keeps typing what the keyboard layout puts on it (@ # [ ] { } | ~ \ on a French
// one). Installed once, as an event filter owned by `app`; a second call adds nothing.
void ignoreUnclaimedAltLetters(QApplication &app);
