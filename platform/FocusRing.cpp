// SPDX-License-Identifier: MIT
#include "platform/FocusRing.h"

#include "platform/Guard.h"
#include "platform/ScreenScale.h"

#include <QApplication>
#include <QEvent>
#include <QRegion>

// Keeps a coloured frame around the window's child that holds the focus. Focus changes go through
// follow(), which picks the child and moves the event filter to it; the filter then calls place()
// when that child moves, resizes, shows or hides.
FocusRing::FocusRing(QWidget *window, const QColor &color) : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette ring = palette();
    ring.setColor(QPalette::Window, color);
    setPalette(ring);
    hide();
    connectGuarded(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    follow(QApplication::focusWidget());
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::follow(QWidget *focus)
{
    QWidget *window = parentWidget();
    if (!focus || !window->isAncestorOf(focus))
        return;
    QWidget *control = focus;
    // The focus may sit deeper, so climb to the window's direct child; the ancestor test above
    // guarantees that the climb ends.
    while (control->parentWidget() != window)
        control = control->parentWidget();
    if (control == m_control)
        return;
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    m_control->installEventFilter(this);
    place();
}

void FocusRing::place()
{
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    // If toScreen leaves 2 and 1 as they are, reach is 3: a control at (100, 50) sized 80x20 gets
    // a ring at (97, 47) sized 86x26.
    const int width = std::max(1, toScreen(RingWidth));
    const int reach = width + std::max(1, toScreen(RingGap));
    setGeometry(m_control->geometry().adjusted(-reach, -reach, reach, reach));
    // Only the ring itself is drawn: the control shows through the middle.
    setMask(QRegion(rect()) - QRegion(rect().adjusted(width, width, -width, -width)));
    raise();
    show();
}
