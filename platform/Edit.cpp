#include "Edit.h"

#include <QFocusEvent>
#include <QMouseEvent>

TEdit::TEdit(QWidget *parent) : TControl<QLineEdit>(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { fireEvent(OnChange, this); });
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
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        fireEvent(OnExit, this);
}
