#include "ListPicture.h"

#include "Renditions.h"

QIcon ListPicture(const QString &name)
{
    const Renditions pictures = Renditions::fromFile(QStringLiteral(":/assets/%1.bmp").arg(name));
    if (pictures.isNull())
        return {};
    QIcon icon;
    for (const QPixmap &picture : pictures.iconPixmaps()) {
        icon.addPixmap(picture);
        icon.addPixmap(picture, QIcon::Selected);
    }
    return icon;
}
