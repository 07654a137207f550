// SPDX-License-Identifier: MIT
#include "platform/core/UniformRows.h"

#include <algorithm>

// Answers scrolling and paging questions by arithmetic on the fields, changing none of them. When
// all rows fit, pageStep() exceeds count by one and lastTop() clamps the resulting -1 to 0.
int UniformRows::pageStep() const
{
    return count * height <= viewport ? count + 1 : wholeRows();
}

int UniformRows::lastTop() const
{
    return std::max(0, count - pageStep());
}

int UniformRows::rowAt(int y) const
{
    // Division truncates toward zero, so without this test a y just above the viewport would hit
    // the top row.
    if (y < 0)
        return -1;
    const int row = top + y / height;
    return row < count ? row : -1;
}

int UniformRows::topShowing(int row, Place place) const
{
    if (place == Place::Visible) {
        if (rowY(row) < 0)
            place = Place::Top;
        else if (rowY(row) + height > viewport)
            place = Place::Bottom;
        else
            return top;
    }
    // The rows that fit wholly from row upwards, row itself at least.
    const int fitting = std::min(row + 1, std::max(1, wholeRows()));
    switch (place) {
    case Place::Bottom:
        return row - fitting + 1;
    case Place::Center:
        // With row 10 and five rows fitting, the top is 8, leaving two rows on either side.
        return row - fitting / 2;
    default:
        return row;
    }
}

int UniformRows::pageDown(int row) const
{
    const int step = height >= viewport ? 1 : wholeRows() - 1;
    // An empty list gives -1.
    return std::min(row + step, count - 1);
}

int UniformRows::pageUp(int row) const
{
    const int step = height >= viewport ? 1 : wholeRows() - 1;
    return std::max(row - step, 0);
}
