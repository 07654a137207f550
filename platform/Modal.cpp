// SPDX-License-Identifier: MIT
#include "platform/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

int execModal(QDialog &dialog)
{
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int result = dialog.exec();
    // Asked once the closing has gone through the event queue; a window
    // manager that has handed the focus back already makes this a no-op.
    QMetaObject::invokeMethod(
        qApp,
        [before] {
            if (before && before->isVisible() && !before->isActiveWindow())
                before->activateWindow();
        },
        Qt::QueuedConnection);
    return result;
}
