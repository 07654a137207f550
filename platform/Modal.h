// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

// Runs a modal dialog and answers its result. Once it closes, the window that
// was active before has the keyboard again: on X11 a closing window's focus
// goes to the root window, and where the window manager's hand-back is lost
// (none runs, or its request comes after a newer one) keys reach no window.
int execModal(QDialog &dialog);

// Gives the keyboard back to window once a dialog of another process that
// stood over it has closed, as execModal does for the program's own.
void handKeyboardBack(const QPointer<QWidget> &window);
