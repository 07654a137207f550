// SPDX-License-Identifier: MIT
#include "platform/core/FileNames.h"

#include <QChar>

namespace {

// Converts file names between raw bytes and UTF-16 text. At each non-ASCII byte, decodeFileName()
// asks validSequence() for a character and otherwise maps that one byte to a lone surrogate;
// encodeFileName() reverses both, writing characters through appendUtf8(). visibleText() uses
// isUndecodedByte() to find the mapped bytes, and a text in which it replaced any no longer
// encodes back to the name.
constexpr char16_t FirstByteUnit = 0xDC80;
constexpr char16_t LastByteUnit = 0xDCFF;

// The length of the valid UTF-8 sequence at the start of bytes, 0 when there
// is none: no overlong forms, no surrogates, nothing above U+10FFFF.
qsizetype validSequence(const uchar *bytes, qsizetype available, char32_t &code)
{
    // Read without a check: the caller must pass at least one byte.
    const uchar lead = bytes[0];
    qsizetype length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        // By now code may hold a partial value, so callers must test the returned length before
        // using it.
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte lets through: E0 80 80 yields 0, below
    // 0x800. Likewise F4 90 80 80 yields 0x110000, above the limit.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

qsizetype decodeFileName(QByteArrayView bytes, char16_t *out)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    char16_t *const start = out;
    for (qsizetype i = 0; i < bytes.size();) {
        if (data[i] < 0x80) {
            *out++ = data[i];
            ++i;
            continue;
        }
        char32_t code = 0;
        const qsizetype length = validSequence(data + i, bytes.size() - i, code);
        if (length == 0) {
            *out++ = char16_t(FirstByteUnit + (data[i] - 0x80));
            ++i;
            continue;
        }
        for (const char16_t unit : QChar::fromUcs4(code))
            *out++ = unit;
        i += length;
    }
    return out - start;
}

QString decodeFileName(QByteArrayView bytes)
{
    // One unit per byte is enough, since even a four-byte sequence yields just a surrogate pair;
    // the resize then trims the excess.
    QString text(bytes.size(), Qt::Uninitialized);
    text.resize(decodeFileName(bytes, reinterpret_cast<char16_t *>(text.data())));
    return text;
}

QByteArray encodeFileName(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            // Skips the low half, which may itself lie in the byte range: U+1F480 is D83D DC80,
            // and DC80 would otherwise be written again as byte 0x80.
            ++i;
        } else if (unit >= FirstByteUnit && unit <= LastByteUnit) {
            bytes.append(char(0x80 + (unit - FirstByteUnit)));
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool isUndecodedByte(QStringView text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    return unit >= FirstByteUnit && unit <= LastByteUnit && !(i > 0 && text[i - 1].isHighSurrogate());
}

QString visibleText(const QString &text)
{
    // Replacement is unit for unit, so positions in the result match those in text.
    QString shown = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isUndecodedByte(text, i))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}
