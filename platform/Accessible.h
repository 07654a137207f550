// SPDX-License-Identifier: MIT
#pragma once

// What the layer's components tell a screen reader, beyond what Qt tells of its own widgets:
// a drop-down list is named by its accessible name (Qt names it by its current entry on Linux)
// and gives that entry as its text; a label is static text named by its caption as drawn; a form
// is a window, a picture box a graphic.
// Installed once per process by the application object.
void installAccessibleComponents();

class QAbstractItemView;
class QModelIndex;

// Tells a screen reader that row index of view is focused, when the view has
// the focus: a list whose current row follows another control (a drive
// change moves the folder list) must not take the screen reader along.
void announceFocusedRow(QAbstractItemView *view, const QModelIndex &index);

// While one lives, every window of the program tells a screen reader it is
// busy (its state set holds "busy"). Needs a QApplication.
class AccessibleBusy
{
public:
    AccessibleBusy();
    ~AccessibleBusy();
    AccessibleBusy(const AccessibleBusy &) = delete;
    AccessibleBusy &operator=(const AccessibleBusy &) = delete;
};
