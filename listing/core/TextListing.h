// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The first line of the text listing.
QString listingHeader(const QString &folderText);

// The bytes of the listing file: Windows-1252 when every character of the text
// has a byte there (é is 0xE9), otherwise the whole text in UTF-8, so that no
// name is lost or mixed with another encoding. No byte-order mark either way.
// A byte of a file name that is not valid UTF-8 (see decodeFileName()) is
// written as that byte in either encoding, and the choice is made by the rest
// of the text.
QByteArray listingBytes(const QString &text);
