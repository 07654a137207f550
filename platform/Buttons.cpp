#include "Buttons.h"

#include "Image.h"

TSpeedButton::TSpeedButton(QWidget *parent) : TControl<QToolButton>(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { fireEvent(OnClick, this); });
}

TBitBtn::TBitBtn(QWidget *parent) : TControl<QPushButton>(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { fireEvent(OnClick, this); });
}

void TBitBtn::setGlyph(const QImage &glyph)
{
    m_glyph = glyph;
    updateIcon();
}

void TBitBtn::setNumGlyphs(int count)
{
    m_numGlyphs = qMax(1, count);
    updateIcon();
}

void TBitBtn::updateIcon()
{
    if (m_glyph.isNull()) {
        setIcon(QIcon());
        return;
    }
    const QImage cell = m_glyph.copy(0, 0, m_glyph.width() / m_numGlyphs, m_glyph.height());
    setIcon(QIcon(QPixmap::fromImage(withTransparentColor(cell, cell.pixelColor(0, cell.height() - 1)))));
    setIconSize(cell.size());
}
