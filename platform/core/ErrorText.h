// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The error box adds a period to a message that does not already end in
// punctuation or a blank: only when its last character sorts after ".".
QString errorBoxText(const QString &message);
