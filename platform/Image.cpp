// SPDX-License-Identifier: MIT
#include "platform/Image.h"

#include <QPainter>

// Draws a picture through a cached image made for the current size, density and pixel ratio. The
// setters store their value and call changed(), which drops the cache; paintEvent rebuilds it when
// it no longer fits.
TImage::TImage(QWidget *parent) : TControl<QWidget>(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(const QImage &picture)
{
    setPictures(Renditions(picture));
}

void TImage::setPictures(const Renditions &pictures)
{
    m_pictures = pictures;
    changed();
}

void TImage::setStretch(bool on)
{
    m_stretch = on;
    changed();
}

void TImage::setTransparent(bool on)
{
    m_transparent = on;
    changed();
}

QColor TImage::TransparentColor() const
{
    const QImage &picture = m_pictures.picture();
    if (picture.isNull())
        return {};
    return picture.pixelColor(0, picture.height() - 1);
}

void TImage::changed()
{
    // Size, density and ratio may all stay the same, so only an emptied cache makes paintEvent
    // draw the new picture.
    m_shown = QImage();
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_pictures.isNull())
        return;
    const double density = pictureDensity(*this);
    const double ratio = devicePixelRatioF();
    // In the layout's pixels: the box when stretched, else the picture's own size.
    const QSizeF shown = m_stretch ? QSizeF(size()) : QSizeF(m_pictures.picture().size()) * (density / ratio);
    // Unstretched, the ratio cancels out: a picture 32 pixels wide at density 1.5 takes 48 device
    // pixels at any ratio.
    const QSize device = (shown * ratio).toSize();
    if (m_shown.size() != device || m_shownDensity != density || m_shownRatio != ratio) {
        m_shown = m_pictures.drawn(density, device, {}, m_transparent);
        m_shown.setDevicePixelRatio(ratio);
        m_shownDensity = density;
        m_shownRatio = ratio;
    }
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_shown);
}
