// SPDX-License-Identifier: MIT
#pragma once

#include "listing/core/PrintCanvas.h"
#include "platform/core/FontSpec.h"

#include <QColor>
#include <QImage>
#include <QStringList>

class TPrinter;

// The listing's drawing on the printer object, with the banner picture and
// the print font it was given.
class PrinterCanvas : public PrintCanvas
{
public:
    PrinterCanvas(TPrinter &printer, const QImage &banner, const QColor &transparent, const TFontSpec &font);

    void setTitle(const QString &title) override;
    void beginDoc() override;
    void newPage() override;
    void endDoc() override;
    void drawJob(const std::function<void()> &drawing) override;
    int pageWidth() const override;
    int pageHeight() const override;
    void setPrintFont() override;
    void setFontColor(const QColor &color) override;
    void drawBanner(int x, int y) override;
    void drawText(int x, int y, const QString &text) override;

private:
    TPrinter &m_printer;
    QImage m_banner;
    QColor m_transparent;
    TFontSpec m_font;
};

// Prints the listing of the names under the folder text as one job on the printer.
void printListingOn(TPrinter &printer, const QImage &banner, const QColor &transparent, const TFontSpec &font,
                    const QStringList &names, const QString &folderText);
