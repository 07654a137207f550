// SPDX-License-Identifier: MIT
#include "platform/Memo.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
const QString LineBreak = u"\r\n"_s;
}

TMemo::TMemo(QWidget *parent) : TControl<QWidget>(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt fills the box with the Base colour before paintEvent(), which therefore draws only the
    // text.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TMemo::setText(const QString &text)
{
    m_text.setText(text);
    update();
}

void TMemo::addLine(const QString &line)
{
    m_text.addLine(line);
    update();
}

// Empty parts are kept: "a\r\n" gives "a" and an empty string, and an empty text gives one empty
// string, not an empty list.
QStringList TMemo::Lines() const
{
    return m_text.text().split(LineBreak);
}

void TMemo::setLines(const QStringList &lines)
{
    setText(lines.join(LineBreak));
}

void TMemo::setWordWrap(bool on)
{
    m_wordWrap = on;
    update();
}

void TMemo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (m_wordWrap ? Qt::TextWordWrap : 0);
    // replace() edits in place, so it works on a copy and m_text keeps its own breaks.
    painter.drawText(rect().adjusted(2, 2, -2, -2), flags, QString(m_text.text()).replace(LineBreak, u"\n"_s));
}
