// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

// A ring around whichever control of a window has the keyboard focus, drawn
// on the window's own ground just outside the control, so that it stands out
// against the window's colour whatever the control draws inside: from the
// first frame on, whether the focus came by the keyboard or the mouse. The
// control is the window's child that holds the focus widget. The ring stays
// where it is while the focus is in another window (an opened list, a box).
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    // In layout pixels: the ring's width and the window's ground left
    // between it and the control.
    static constexpr int RingWidth = 2;
    static constexpr int RingGap = 1;

    // A child of window, in color, which should stand out against the
    // window's background by at least 3:1.
    FocusRing(QWidget *window, const QColor &color);

    // The control ringed, null while none is.
    QWidget *control() const { return m_control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focus);
    void place();

    QPointer<QWidget> m_control;
};
