// SPDX-License-Identifier: MIT
#include "listing/core/TextListing.h"

#include "platform/core/FileNames.h"

using namespace Qt::StringLiterals;

QString listingHeader(const QString &folderText)
{
    return u"Liste des fichiers du répertoire "_s + folderText + u" établie par Norvale"_s;
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F, where it has printable
// characters instead of control codes; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unused.
int windows1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    switch (c) {
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x0192:
        return 0x83;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2020:
        return 0x86;
    case 0x2021:
        return 0x87;
    case 0x02C6:
        return 0x88;
    case 0x2030:
        return 0x89;
    case 0x0160:
        return 0x8A;
    case 0x2039:
        return 0x8B;
    case 0x0152:
        return 0x8C;
    case 0x017D:
        return 0x8E;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x02DC:
        return 0x98;
    case 0x2122:
        return 0x99;
    case 0x0161:
        return 0x9A;
    case 0x203A:
        return 0x9B;
    case 0x0153:
        return 0x9C;
    case 0x017E:
        return 0x9E;
    case 0x0178:
        return 0x9F;
    default:
        return -1;
    }
}

} // namespace

QByteArray listingBytes(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size(); ++i, ++out) {
        // A byte of a name that is not UTF-8 is written as itself and has no
        // say in the encoding of the rest. The second half of a surrogate
        // pair is never reached: its first half has no byte here.
        if (isUndecodedByte(view, i)) {
            *out = encodeFileName(view.mid(i, 1)).front();
            continue;
        }
        const int byte = windows1252Byte(view[i].unicode());
        if (byte < 0)
            return encodeFileName(text);
        *out = char(byte);
    }
    return bytes;
}
