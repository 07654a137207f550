// SPDX-License-Identifier: MIT
#include "platform/Image.h"

#include <QPainter>

#include <thread>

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
    m_shown = QImage();
    update();
}

TImage::Shown TImage::shown() const
{
    const double density = pictureDensity(*this);
    const double ratio = devicePixelRatioF();
    // In the layout's pixels: the box when stretched, else the picture's own size.
    const QSizeF layoutSize = m_stretch ? QSizeF(size()) : QSizeF(m_pictures.picture().size()) * (density / ratio);
    return {density, ratio, (layoutSize * ratio).toSize()};
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_pictures.isNull())
        return;
    const Shown target = shown();
    if (m_shown.size() != target.device || m_shownDensity != target.density || m_shownRatio != target.ratio) {
        m_shown = m_pictures.drawn(target.density, target.device, {}, m_transparent);
        m_shown.setDevicePixelRatio(target.ratio);
        m_shownDensity = target.density;
        m_shownRatio = target.ratio;
    }
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_shown);
}

void TImage::showEvent(QShowEvent *event)
{
    TControl<QWidget>::showEvent(event);
    drawAhead();
}

// Taking the transparent colour out of a large picture and scaling it is the
// longest part of its first paint. It starts on a thread of its own when the box
// is shown, while the window is being mapped; the paint finds the result among
// what the renditions keep, or draws the picture itself if it is not ready.
void TImage::drawAhead() const
{
    if (m_pictures.isNull() || !m_shown.isNull())
        return;
    const Shown target = shown();
    if (target.device.isEmpty())
        return;
    std::thread([pictures = m_pictures, target, transparent = m_transparent] {
        pictures.drawn(target.density, target.device, {}, transparent);
    }).detach();
}
