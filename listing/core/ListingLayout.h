// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// Where the printed listing puts its names, in printer device pixels from the
// top-left corner of the printable area. The distances are never scaled to
// the printer's resolution.
namespace ListingLayout {

inline constexpr int FolderTextX = 700;
// The page number starts this far left of the right edge of the printable area.
inline constexpr int PageNumberOffset = 600;
inline constexpr int FirstLineY = 200;
inline constexpr int LineStep = 75;
// A further line of a column is used only while its y <= page height - BottomReserve.
inline constexpr int BottomReserve = 75;
inline constexpr int ColumnStep = 1000;
// A further column is used only while its x <= page width - RightReserve.
inline constexpr int RightReserve = 1000;

struct Placement
{
    qint64 page = 1; // counted from 1
    int x = 0;
    int y = 0;

    friend bool operator==(const Placement &, const Placement &) = default;
};

// The closed forms of what printListing() does, for a printable area of the
// given size: they serve to check a layout, not to draw one.
int linesPerColumn(int pageHeight);
// A page narrower than one column still takes one name, at its left edge.
int columnsPerPage(int pageWidth);
qint64 namesPerPage(int pageWidth, int pageHeight);
// A page is begun at once after each full one, so a list that fills its last
// page exactly is followed by a page with only its header.
qint64 pageCount(qint64 nameCount, int pageWidth, int pageHeight);
Placement placement(qint64 index, int pageWidth, int pageHeight);

} // namespace ListingLayout
