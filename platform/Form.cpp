// SPDX-License-Identifier: MIT
#include "Form.h"

#include "Layout.h"

#include <QCloseEvent>

#include <cmath>

TForm::TForm(QWidget *parent) : TControl<QWidget>(parent)
{
    setAutoFillBackground(true);
}

void TForm::loadLayout(const QString &resourcePath, const ComponentRegistry &registry)
{
    m_scale = LayoutLoader::screenScale();
    LayoutLoader(registry).load(this, readLayoutResource(resourcePath));
}

int TForm::scaledLength(int pixels) const
{
    return int(std::lround(pixels * m_scale));
}

void TForm::closeEvent(QCloseEvent *event)
{
    TControl<QWidget>::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
