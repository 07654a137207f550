#include "ListPicture.h"

#include "Image.h"

#include <QPixmap>

QIcon ListPicture(const QString &name)
{
    const QImage image(QStringLiteral(":/assets/%1.bmp").arg(name));
    if (image.isNull())
        return {};
    const QPixmap picture = QPixmap::fromImage(withLowerLeftTransparent(image));
    QIcon icon(picture);
    icon.addPixmap(picture, QIcon::Selected);
    return icon;
}
