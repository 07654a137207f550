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

    // The face drawn for Name: the layout speaks in the faces of another
    // platform, whose stand-ins here have the same metrics, whatever the
    // machine's fontconfig says. Qt is given the stand-in's own name: given a
    // face it does not have, it would first search every installed face for
    // a substitute, at each first use of a size or style.
    QString face() const
    {
        if (Name.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0)
            return u"Liberation Sans"_s;
        if (Name.compare(u"Times New Roman", Qt::CaseInsensitive) == 0)
            return u"Liberation Serif"_s;
        return Name;
    }

    // The size in points on a screen of the given vertical resolution, rounded.
    int pointSize(int screenDpi) const { return (pixelHeight() * 72 + screenDpi / 2) / screenDpi; }

    bool operator==(const TFontSpec &) const = default;
};
