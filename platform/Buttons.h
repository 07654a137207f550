// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"
#include "platform/Renditions.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>

// A flat button drawn on the window's surface: at rest only its caption
// shows, a frame appears under the mouse; it never takes the keyboard focus.
class TSpeedButton : public TControl<QToolButton>
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool Flat READ autoRaise WRITE setAutoRaise)
    Q_PROPERTY(TNotifyEvent OnClick READ getOnClick WRITE setOnClick)

public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    TNotifyEvent OnClick;
    TNotifyEvent getOnClick() const { return OnClick; }
    void setOnClick(const TNotifyEvent &handler) { OnClick = handler; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A push button with a picture. The glyph is a strip of NumGlyphs cells; the
// first, normal, cell stands left of the caption, its lower-left colour
// transparent, drawn from the strip's rendition for the screen's density.
class TBitBtn : public TControl<QPushButton>
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(Renditions Glyph READ glyphs WRITE setGlyphs)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(TNotifyEvent OnClick READ getOnClick WRITE setOnClick)

public:
    explicit TBitBtn(QWidget *parent = nullptr);

    QImage Glyph() const { return m_glyphs.picture(); }
    const Renditions &glyphs() const { return m_glyphs; }
    void setGlyphs(const Renditions &glyphs);
    int NumGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int count);

    TNotifyEvent OnClick;
    TNotifyEvent getOnClick() const { return OnClick; }
    void setOnClick(const TNotifyEvent &handler) { OnClick = handler; }

protected:
    // Return and Enter press the focused button as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateIcon();

    Renditions m_glyphs;
    int m_numGlyphs = 1;
};
