// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

// Stored layouts are drawn for a 96-dpi screen. Their positions, sizes, font
// heights, item heights and pictures grow with the screen's logical
// resolution, and reach the screen through these functions only; the device
// pixel ratio is Qt's to apply on top.

// The screen's logical resolution over 96 dpi; 1 without a screen.
double screenScale();

// A length of the layout on this screen, rounded to the nearest pixel.
int toScreen(int layoutPixels);

// A size of the layout on this screen, each side rounded to the nearest pixel.
QSize toScreen(QSize layoutSize);
