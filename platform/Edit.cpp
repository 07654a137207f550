// SPDX-License-Identifier: MIT
#include "platform/Edit.h"

#include "platform/Guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>

TEdit::TEdit(QWidget *parent) : TControl<QLineEdit>(parent)
{
    connectGuarded(this, &QLineEdit::textChanged, this, [this] {
        if (m_created)
            fireEvent(OnChange, this);
    });
}

void TEdit::Loaded()
{
    m_created = true;
}

void TEdit::mousePressEvent(QMouseEvent *event)
{
    TControl<QLineEdit>::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton;
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    TControl<QLineEdit>::mouseReleaseEvent(event);
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        fireEvent(OnClick, this);
}

void TEdit::focusOutEvent(QFocusEvent *event)
{
    TControl<QLineEdit>::focusOutEvent(event);
    // Qt has already moved the focus when it tells the box: OnExit only when
    // it went to another control of this window.
    const QWidget *next = QApplication::focusWidget();
    if (next && next != this && next->window() == window() && event->reason() != Qt::PopupFocusReason)
        fireEvent(OnExit, this);
}
