#include "Image.h"

#include <QPainter>

QImage withTransparentColor(const QImage &picture, QColor transparent)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() | 0xff000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xff000000u) == key)
                line[x] = 0;
        }
    }
    return out;
}

QImage withLowerLeftTransparent(const QImage &picture)
{
    return withTransparentColor(picture, picture.pixelColor(0, picture.height() - 1));
}

TImage::TImage(QWidget *parent) : TControl<QWidget>(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    prepare();
}

void TImage::setStretch(bool on)
{
    m_stretch = on;
    prepare();
}

void TImage::setTransparent(bool on)
{
    m_transparent = on;
    prepare();
}

QColor TImage::TransparentColor() const
{
    if (m_picture.isNull())
        return {};
    return m_picture.pixelColor(0, m_picture.height() - 1);
}

void TImage::prepare()
{
    m_shown = m_transparent && !m_picture.isNull() ? withTransparentColor(m_picture, TransparentColor()) : m_picture;
    if (m_stretch && !m_shown.isNull() && !size().isEmpty())
        m_shown = m_shown.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    update();
}

void TImage::resizeEvent(QResizeEvent *event)
{
    TControl<QWidget>::resizeEvent(event);
    if (m_stretch)
        prepare();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_shown);
}
