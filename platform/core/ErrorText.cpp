// SPDX-License-Identifier: MIT
#include "platform/core/ErrorText.h"

// Decides on the last UTF-16 unit, testing for empty first because back() needs one.
QString errorBoxText(const QString &message)
{
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}
