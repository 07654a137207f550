// SPDX-License-Identifier: MIT
// savelisting_helper PATH COUNT: saves COUNT bytes 'n' as the listing at PATH.
// Exit 0 when saved, 1 on EFCreateError, 2 on EWriteError, 3 on misuse;
// the failure's message goes to standard output in UTF-8.
#include "listing/core/SaveListing.h"
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 3;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QByteArray bytes(QByteArray(argv[2]).toLongLong(), 'n');
    try {
        saveListing(path, bytes);
    } catch (const EFCreateError &e) {
        std::fputs(e.Message().toUtf8().constData(), stdout);
        return 1;
    } catch (const EWriteError &e) {
        std::fputs(e.Message().toUtf8().constData(), stdout);
        return 2;
    }
    return 0;
}
