// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File and folder names are bytes to the system and UTF-16 text to Qt. A name
// is decoded as UTF-8 wherever it is valid UTF-8; each byte that is not part
// of valid UTF-8 (a Latin-1 "é" is the lone byte 0xE9) becomes the lone
// surrogate U+DC80..U+DCFF, which no valid UTF-8 can yield. So every name
// encodes back to its own bytes, and two names that differ only in such bytes
// stay two texts. QFile::decodeName() turns every such byte into U+FFFD and
// cannot give the bytes back.

// The text of the name's bytes, as above.
QString decodeFileName(QByteArrayView bytes);

// The same written to out, which has room for bytes.size() units (no name
// decodes to more units than it has bytes); returns the units written.
qsizetype decodeFileName(QByteArrayView bytes, char16_t *out);

// The bytes of a text made by decodeFileName(): UTF-8, each U+DC80..U+DCFF
// standing alone as its byte. Any other lone surrogate, which no name
// decodes to, becomes the UTF-8 of U+FFFD.
QByteArray encodeFileName(QStringView text);

// Whether the code unit at index i of text stands for a byte that is not
// valid UTF-8 (a lone U+DC80..U+DCFF, not the second half of a pair).
bool isUndecodedByte(QStringView text, qsizetype i);

// The text as it is drawn and printed: each undecodable byte as U+FFFD.
QString visibleText(const QString &text);
