// SPDX-License-Identifier: MIT
#include "platform/Form.h"

#include "platform/Layout.h"

#include <QCloseEvent>

// Builds a window from a layout resource and announces when it closes.
TForm::TForm(QWidget *parent) : TControl<QWidget>(parent)
{
    setAutoFillBackground(true);
}

void TForm::loadLayout(const QString &resourcePath, const ComponentRegistry &registry)
{
    LayoutLoader(registry).load(this, readLayoutResource(resourcePath));
}

void TForm::closeEvent(QCloseEvent *event)
{
    TControl<QWidget>::closeEvent(event);
    // A refused close leaves the window open, so nothing is announced.
    if (event->isAccepted())
        Q_EMIT closed();
}
