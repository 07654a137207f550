// SPDX-License-Identifier: MIT
#include "platform/core/CaptionText.h"

// Skips each marker and copies the next character unexamined, so "a&&&b" gives "a&b"; a lone final
// "&" vanishes.
QString shownCaption(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            ++i;
            if (i == caption.size())
                break;
        }
        shown.append(caption[i]);
    }
    return shown;
}
