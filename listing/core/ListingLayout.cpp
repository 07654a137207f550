// SPDX-License-Identifier: MIT
#include "listing/core/ListingLayout.h"

namespace ListingLayout {

// Computes from the page size how many names fit and where each one lands, agreeing with the loop
// that draws the listing.
int linesPerColumn(int pageHeight)
{
    const int lastUsableY = pageHeight - BottomReserve;
    if (lastUsableY < FirstLineY + LineStep)
        return 1;
    return 1 + (lastUsableY - FirstLineY) / LineStep;
}

int columnsPerPage(int pageWidth)
{
    if (pageWidth < ColumnStep)
        return 1;
    return pageWidth / ColumnStep;
}

qint64 namesPerPage(int pageWidth, int pageHeight)
{
    if (pageWidth < ColumnStep)
        return 1;
    return qint64(linesPerColumn(pageHeight)) * columnsPerPage(pageWidth);
}

qint64 pageCount(qint64 nameCount, int pageWidth, int pageHeight)
{
    return nameCount / namesPerPage(pageWidth, pageHeight) + 1;
}

Placement placement(qint64 index, int pageWidth, int pageHeight)
{
    const qint64 perPage = namesPerPage(pageWidth, pageHeight);
    const int lines = linesPerColumn(pageHeight);
    const qint64 onPage = index % perPage;
    return {index / perPage + 1, int(onPage / lines) * ColumnStep, FirstLineY + int(onPage % lines) * LineStep};
}

} // namespace ListingLayout
