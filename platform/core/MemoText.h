// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text of a multi-line box: one string whose lines are separated by
// CR LF. A line added goes to the end, after a CR LF, so a text that holds a
// line never ends in a line break. Appending stays cheap for a million lines.
class MemoText
{
public:
    void setText(const QString &text) { m_text = text; }
    void addLine(const QString &line)
    {
        m_text.append(u"\r\n");
        m_text.append(line);
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
