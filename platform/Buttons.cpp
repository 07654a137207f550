// SPDX-License-Identifier: MIT
#include "platform/Buttons.h"

#include "platform/Guard.h"
#include "platform/ScreenScale.h"

#include <qdrawutil.h>
#include <QKeyEvent>
#include <QPainter>

TSpeedButton::TSpeedButton(QWidget *parent) : TControl<QToolButton>(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connectGuarded(this, &QToolButton::clicked, this, [this] { fireEvent(OnClick, this); });
}

// Flat, the face stays the window's: the styles' raised panel under the mouse
// would hide a light caption, so only an edge is drawn around it.
void TSpeedButton::paintEvent(QPaintEvent *event)
{
    if (!autoRaise()) {
        TControl<QToolButton>::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const bool pressed = isDown() || isChecked();
    if (pressed || (underMouse() && isEnabled()))
        qDrawShadePanel(&painter, rect(), palette(), pressed, 1);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect area = pressed ? rect().translated(1, 1) : rect();
    painter.drawText(area, int(Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic), text());
}

TBitBtn::TBitBtn(QWidget *parent) : TControl<QPushButton>(parent)
{
    connectGuarded(this, &QPushButton::clicked, this, [this] { fireEvent(OnClick, this); });
}

void TBitBtn::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // One press, one click, as Space gives: a held key repeats nothing.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    TControl<QPushButton>::keyPressEvent(event);
}

void TBitBtn::setGlyphs(const Renditions &glyphs)
{
    m_glyphs = glyphs;
    updateIcon();
}

void TBitBtn::setNumGlyphs(int count)
{
    m_numGlyphs = qMax(1, count);
    updateIcon();
}

void TBitBtn::updateIcon()
{
    if (m_glyphs.isNull()) {
        setIcon(QIcon());
        return;
    }
    const QRect cell(0, 0, Glyph().width() / m_numGlyphs, Glyph().height());
    QIcon icon;
    for (const QPixmap &pixmap : m_glyphs.iconPixmaps(cell))
        icon.addPixmap(pixmap);
    setIcon(icon);
    // The layout's pixels grow with the screen's logical resolution; the device pixel ratio
    // does the rest.
    setIconSize(toScreen(cell.size()));
}
