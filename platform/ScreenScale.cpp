// SPDX-License-Identifier: MIT
#include "platform/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

double screenScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    // The vertical resolution serves widths as well as heights; 120 dpi gives 1.25.
    return screen->logicalDotsPerInchY() / 96.0;
}

int toScreen(int layoutPixels)
{
    // Halves round away from zero: at a scale of 1.25, 10 becomes 12.5, then 13.
    return int(std::lround(layoutPixels * screenScale()));
}

QSize toScreen(QSize layoutSize)
{
    return layoutSize * screenScale();
}
