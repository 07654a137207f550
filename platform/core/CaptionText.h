// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A caption as it is drawn and read out: an "&" marks the next character as the accelerator and
// is not drawn itself; "&&" draws one "&".
QString shownCaption(const QString &caption);
