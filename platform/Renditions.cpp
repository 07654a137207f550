// SPDX-License-Identifier: MIT
#include "platform/Renditions.h"

#include "platform/core/RenditionScale.h"
#include "platform/ScreenScale.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Qt's own naming of renditions: "name@2x.ext" beside "name.ext".
QString renditionPath(const QString &path, int scale)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return path.left(path.size() - suffix.size()) + u"@%1x"_s.arg(scale) + suffix;
}

// The picture read in the format its file's suffix names. Left to find the
// format by itself, Qt loads and asks every image plug-in installed before
// trying the formats it reads itself, such as BMP; on a desktop with many
// plug-ins that is most of the start-up. A file that is not what its suffix
// says is still read, as before, at that price.
QImage readPicture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull())
        picture.load(path);
    return picture;
}

// The densest renditions looked for.
constexpr int LargestScale = 3;

// Pictures kept per picture file: a few sizes and densities; beyond that the oldest goes.
constexpr qsizetype KeptPictures = 8;

} // namespace

// What drawn() made from one picture, most recent first: the part of a rendition with its
// transparent colour taken out (no size), and that part brought to a size.
struct Renditions::Made
{
    struct Key
    {
        int scale;
        QRect area;
        bool transparent;
        QSize size;
        bool operator==(const Key &) const = default;
    };

    // Copies of the renditions may be drawn on different threads.
    QMutex lock;
    QList<std::pair<Key, QImage>> pictures;

    QImage find(const Key &key)
    {
        const QMutexLocker locker(&lock);
        for (const auto &[made, picture] : std::as_const(pictures)) {
            if (made == key)
                return picture;
        }
        return {};
    }

    void keep(const Key &key, const QImage &picture)
    {
        const QMutexLocker locker(&lock);
        pictures.prepend({key, picture});
        if (pictures.size() > KeptPictures)
            pictures.removeLast();
    }
};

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

Renditions::Renditions(const QImage &picture) : m_picture(picture), m_made(std::make_shared<Made>()) { }

Renditions Renditions::fromFile(const QString &path)
{
    Renditions out{readPicture(path)};
    if (out.isNull())
        return out;
    out.m_path = path;
    for (int scale = 2; scale <= LargestScale; ++scale) {
        if (QFile::exists(renditionPath(path, scale)))
            out.m_scales.append(scale);
    }
    return out;
}

QImage Renditions::rendition(int scale) const
{
    if (scale == 1)
        return m_picture;
    const QImage image = readPicture(renditionPath(m_path, scale));
    // A rendition of another size than the picture's multiple would shift what is drawn.
    if (image.size() != m_picture.size() * scale)
        return m_picture;
    return image;
}

// The part `area` of the rendition for `scale`, its transparent colour taken out if asked.
QImage Renditions::prepared(int scale, const QRect &area, bool transparent) const
{
    const Made::Key key{scale, area, transparent, {}};
    QImage made = m_made->find(key);
    if (!made.isNull())
        return made;
    made = rendition(scale);
    const int sourceScale = made.width() / m_picture.width();
    if (!area.isEmpty())
        made = made.copy(QRect(area.topLeft() * sourceScale, area.size() * sourceScale));
    if (transparent)
        made = withLowerLeftTransparent(made);
    made.setDevicePixelRatio(1.0);
    m_made->keep(key, made);
    return made;
}

QImage Renditions::drawn(double density, QSize size, const QRect &area, bool transparent) const
{
    if (isNull() || size.isEmpty())
        return {};
    const int scale = renditionScale(m_scales, density);
    const Made::Key key{scale, area, transparent, size};
    QImage made = m_made->find(key);
    if (!made.isNull())
        return made;
    made = prepared(scale, area, transparent);
    if (made.size() != size)
        made = made.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    made.setDevicePixelRatio(1.0);
    m_made->keep(key, made);
    return made;
}

QList<QPixmap> Renditions::iconPixmaps(const QRect &area) const
{
    const QSize base = area.isEmpty() ? m_picture.size() : area.size();
    QList<QPixmap> out;
    for (int density = 1; density <= LargestScale; ++density)
        out.append(QPixmap::fromImage(drawn(density, base * density, area, true)));
    return out;
}

double pictureDensity(const QWidget &widget)
{
    return screenScale() * widget.devicePixelRatioF();
}
