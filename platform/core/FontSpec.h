// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

using namespace Qt::StringLiterals;

// A font as the stored layout gives it: face, character height in pixels of
// a 96-dpi screen (negative, as stored), style, colour and character set.
struct TFontSpec
{
    QString Name = u"MS Sans Serif"_s;
    int Height = -11;
    bool Bold = false;
    QColor Color = Qt::black;
    QString Charset = u"DEFAULT_CHARSET"_s;

    int pixelHeight() const { return Height < 0 ? -Height : Height; }

    // The size in points on a screen of the given vertical resolution, rounded.
    int pointSize(int screenDpi) const { return (pixelHeight() * 72 + screenDpi / 2) / screenDpi; }

    bool operator==(const TFontSpec &) const = default;
};
