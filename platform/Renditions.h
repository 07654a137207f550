// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <memory>

class QWidget;

// A picture with the renditions drawn for denser screens, found beside its file under the names Qt
// gives them ("banner@2x.bmp" beside "banner.bmp"). The picture itself is the one of a 96-dpi
// screen; a rendition is read only when a screen asks for it. Copies share what drawn() made, so
// boxes that show one picture prepare it once.
class Renditions
{
public:
    Renditions() = default;
    // A picture without renditions.
    explicit Renditions(const QImage &picture);
    // Null when the file cannot be read.
    static Renditions fromFile(const QString &path);

    bool isNull() const { return m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

    // The part `area` of the picture (in its 96-dpi pixels; all of it when empty) made for
    // `density` device pixels per 96-dpi pixel and brought to `size` device pixels by keeping or
    // dropping whole rows and columns. With `transparent`, the colour of the part's lower-left
    // pixel is left undrawn. A picture already drawn the same way, by this or a copy, is not drawn again.
    QImage drawn(double density, QSize size, const QRect &area = {}, bool transparent = false) const;

    // The part `area` for screens of 1, 2 and 3 device pixels per 96-dpi pixel, lower-left colour
    // transparent, for an icon (which chooses among them by size and shrinks for densities between).
    QList<QPixmap> iconPixmaps(const QRect &area = {}) const;

private:
    struct Made;

    QImage rendition(int scale) const;
    QImage prepared(int scale, const QRect &area, bool transparent) const;

    QImage m_picture;
    QString m_path;
    QList<int> m_scales{1};
    std::shared_ptr<Made> m_made;
};

Q_DECLARE_METATYPE(Renditions)

// Device pixels per 96-dpi pixel of the layout where `widget` is shown: the layout's scale for
// the screen's logical resolution times the screen's device pixel ratio.
double pictureDensity(const QWidget &widget);

// The picture with every pixel of the given colour made fully transparent.
QImage withTransparentColor(const QImage &picture, QColor transparent);

// The same with the colour of the picture's lower-left pixel, the transparent
// colour of the layer's bitmaps.
QImage withLowerLeftTransparent(const QImage &picture);
