// SPDX-License-Identifier: MIT
#include "listing/PrinterListing.h"

#include "listing/core/PrintListing.h"
#include "platform/Printer.h"

// Passes the drawing steps of printListing() on to a TPrinter, supplying the banner, its
// transparent colour and the font. The canvas refers to the printer, which must outlive it, but
// holds the other three as members of its own.
PrinterCanvas::PrinterCanvas(TPrinter &printer, const QImage &banner, const QColor &transparent, const TFontSpec &font)
    : m_printer(printer), m_banner(banner), m_transparent(transparent), m_font(font)
{ }

void PrinterCanvas::setTitle(const QString &title)
{
    m_printer.setTitle(title);
}

void PrinterCanvas::beginDoc()
{
    m_printer.BeginDoc();
}

void PrinterCanvas::newPage()
{
    m_printer.NewPage();
}

void PrinterCanvas::endDoc()
{
    m_printer.EndDoc();
}

void PrinterCanvas::drawJob(const std::function<void()> &drawing)
{
    m_printer.drawJob(drawing);
}

int PrinterCanvas::pageWidth() const
{
    return m_printer.PageWidth();
}

int PrinterCanvas::pageHeight() const
{
    return m_printer.PageHeight();
}

void PrinterCanvas::setPrintFont()
{
    // Has to come before setFontColor(), because selecting the font resets the text colour.
    m_printer.setFont(m_font);
}

void PrinterCanvas::setFontColor(const QColor &color)
{
    m_printer.setFontColor(color);
}

void PrinterCanvas::drawBanner(int x, int y)
{
    m_printer.drawImage(x, y, m_banner, m_transparent);
}

void PrinterCanvas::drawText(int x, int y, const QString &text)
{
    m_printer.textOut(x, y, text);
}

void printListingOn(TPrinter &printer, const QImage &banner, const QColor &transparent, const TFontSpec &font,
                    const QStringList &names, const QString &folderText)
{
    // The canvas lives only for this call, and the drawing handed to drawJob() refers to it, so
    // that drawing must have finished when printListing() returns.
    PrinterCanvas canvas(printer, banner, transparent, font);
    printListing(canvas, names, folderText);
}
