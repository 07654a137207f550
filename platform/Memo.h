// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"
#include "platform/core/MemoText.h"

#include <QStringList>

// A multi-line text box over a MemoText. Word wrap only affects how the box
// draws its lines, never the text.
class TMemo : public TControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(QStringList Lines READ Lines WRITE setLines)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)

public:
    explicit TMemo(QWidget *parent = nullptr);

    const QString &Text() const { return m_text.text(); }
    void setText(const QString &text);
    void addLine(const QString &line);
    QStringList Lines() const;
    void setLines(const QStringList &lines);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MemoText m_text;
    bool m_wordWrap = true;
};
