// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

// A picture of the drive and folder lists from the program's resources, its
// lower-left colour transparent, drawn the same on a highlighted entry (not
// tinted), with its renditions for denser screens. Null when the resource is
// missing.
QIcon listPicture(const QString &name);
