// SPDX-License-Identifier: MIT
#include "listing/core/PrintListing.h"

#include "listing/core/ListingLayout.h"
#include "listing/core/PrintCanvas.h"

#include <QColor>

using namespace ListingLayout;
using namespace Qt::StringLiterals;

namespace {

void drawPageHeader(PrintCanvas &printer, const QString &folderText, int pageNumber)
{
    printer.setPrintFont();
    printer.drawBanner(0, 0);
    printer.setFontColor(QColor(255, 0, 0));
    printer.drawText(FolderTextX, 0, folderText);
    // Drawn after the folder text: on a narrow page its white cells hide part of it.
    printer.drawText(printer.pageWidth() - PageNumberOffset, 0, u"Page : "_s + QString::number(pageNumber));
    printer.setFontColor(QColor(0, 0, 0));
}

void drawPages(PrintCanvas &printer, const QStringList &names, const QString &folderText)
{
    int pageNumber = 1;
    drawPageHeader(printer, folderText, pageNumber);
    int x = 0;
    int y = FirstLineY;
    // Both tests follow every name, the last one too: a full last page is
    // followed by a page with only its header.
    for (const QString &name : names) {
        printer.drawText(x, y, name);
        y += LineStep;
        if (y > printer.pageHeight() - BottomReserve) {
            y = FirstLineY;
            x += ColumnStep;
        }
        if (x > printer.pageWidth() - RightReserve) {
            printer.newPage();
            ++pageNumber;
            drawPageHeader(printer, folderText, pageNumber);
            y = FirstLineY;
            x = 0;
        }
    }
}

} // namespace

void printListing(PrintCanvas &printer, const QStringList &names, const QString &folderText)
{
    const QStringList ownNames = names;
    const QString ownFolderText = folderText;

    printer.setTitle(u"Norvale"_s);
    printer.beginDoc();
    printer.drawJob([&] {
        try {
            drawPages(printer, ownNames, ownFolderText);
        } catch (...) {
            printer.endDoc();
            throw;
        }
        printer.endDoc();
    });
}
