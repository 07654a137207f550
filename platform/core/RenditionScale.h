// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

// Which rendition of a picture to draw on a screen of `density` device pixels per 96-dpi pixel,
// given the scales the picture is drawn at (ascending, 1 among them): the one made for that
// density; between two, the next larger one, to be shrunk; above the largest, the largest whose
// pixels go into the density a whole number of times (pixel art stays crisp), else the largest.
int renditionScale(const QList<int> &scales, double density);
