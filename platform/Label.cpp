// SPDX-License-Identifier: MIT
#include "platform/Label.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include <QAccessible>
#include <QPainter>

// Paints one line of text from stored settings; the setters that affect the drawing schedule a
// repaint, and paintEvent reads everything afresh.
TLabel::TLabel(QWidget *parent) : TControl<QWidget>(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
    // The text is painted by hand, so assistive tools learn of a new caption only through this
    // event.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void TLabel::setAlignment(const QString &alignment)
{
    // Checked before anything is stored: a bad name throws and the old alignment stays, so
    // paintEvent can treat whatever is neither centred nor right as left.
    if (alignment != u"taLeftJustify" && alignment != u"taCenter" && alignment != u"taRightJustify")
        throw Exception(Messages::badAlignment(alignment));
    m_alignment = alignment;
    update();
}

void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
}

void TLabel::setTransparent(bool on)
{
    m_transparent = on;
    update();
}

void TLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), palette().window());
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (m_alignment == u"taCenter")
        horizontal = Qt::AlignHCenter;
    else if (m_alignment == u"taRightJustify")
        horizontal = Qt::AlignRight;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), int(horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic),
                     visibleText(m_caption));
}
