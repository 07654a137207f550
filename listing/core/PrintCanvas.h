// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

#include <functional>

// The printer operations that the printed listing draws with, in printer
// device pixels from the top-left corner of the printable area.
class PrintCanvas
{
public:
    virtual ~PrintCanvas() = default;

    virtual void setTitle(const QString &title) = 0;
    virtual void beginDoc() = 0;
    virtual void newPage() = 0;
    virtual void endDoc() = 0;
    // Runs drawing, which draws the open job and ends it. A printer may run it
    // on a thread of its own while the window goes on.
    virtual void drawJob(const std::function<void()> &drawing) { drawing(); }

    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;

    // Selects the print font; this also resets the text colour to the font's own, black.
    virtual void setPrintFont() = 0;
    virtual void setFontColor(const QColor &color) = 0;
    virtual void drawBanner(int x, int y) = 0;
    // One line, top-left of its character cell at (x, y), cells filled white.
    virtual void drawText(int x, int y, const QString &text) = 0;
};
