// SPDX-License-Identifier: MIT
#pragma once

class QComboBox;

// In the opened list of a drop-down list, a key that moves the highlight
// (the arrows, Page Up, Page Down, Home, End) chooses the entry it lands on,
// as the same key does on the closed list: the list shows that entry and
// reports it as activated. The mouse passing over entries only highlights.
void chooseWithKeysInOpenedList(QComboBox *list);
