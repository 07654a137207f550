// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"

using namespace Qt::StringLiterals;

// A caption drawn on the window: it fills its rectangle with the window
// colour (unless transparent) and draws its text on one line at the top,
// clipped to the rectangle. AutoSize is kept for the controls that size
// things after the label; the label itself never resizes. "&" marks an accelerator: it is not drawn and the
// next character is underlined, while the caption text itself keeps it. A
// byte of a file name that is not UTF-8 (see decodeFileName()) is kept in the
// caption and drawn as U+FFFD.
class TLabel : public TControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)

public:
    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString Alignment() const { return m_alignment; }
    void setAlignment(const QString &alignment);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QString m_alignment = u"taLeftJustify"_s;
    bool m_autoSize = true;
    bool m_transparent = false;
};
