// SPDX-License-Identifier: MIT
#include "platform/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

int execModal(QDialog &dialog)
{
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int result = dialog.exec();
    handKeyboardBack(before);
    return result;
}

void handKeyboardBack(const QPointer<QWidget> &window)
{
    // Asked once the closing has gone through the event queue; a window
    // manager that has handed the focus back already makes this a no-op.
    QMetaObject::invokeMethod(
        qApp,
        [window] {
            if (window && window->isVisible() && !window->isActiveWindow())
                window->activateWindow();
        },
        Qt::QueuedConnection);
}
