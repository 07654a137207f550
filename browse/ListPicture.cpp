// SPDX-License-Identifier: MIT
#include "browse/ListPicture.h"

#include "platform/Renditions.h"

using namespace Qt::StringLiterals;

// Builds an icon from a bitmap resource, adding every rendition for Selected too, since Qt would
// otherwise derive a tinted one for that mode.
QIcon listPicture(const QString &name)
{
    const Renditions pictures = Renditions::fromFile(u":/assets/%1.bmp"_s.arg(name));
    if (pictures.isNull())
        return {};
    QIcon icon;
    for (const QPixmap &picture : pictures.iconPixmaps()) {
        icon.addPixmap(picture);
        icon.addPixmap(picture, QIcon::Selected);
    }
    return icon;
}
