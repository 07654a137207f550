// SPDX-License-Identifier: MIT
#pragma once

// Where a list draws rows of one height, stacked from the top of its viewport and scrolled a
// whole row at a time, and where its keys and scroll hints lead. Every row is shown: the answers
// follow from the row's number alone, at the same cost for ten rows or a million.
struct UniformRows
{
    // How a row is brought into view.
    enum class Place {
        // Left where it is if it is wholly in view, else at the top or bottom it went past.
        Visible,
        Top,
        Bottom,
        Center,
    };

    int count = 0;
    // Of every row, in pixels; more than 0.
    int height = 1;
    // Of the viewport, in pixels.
    int viewport = 0;
    // The row at the top of the viewport: the scroll bar's value.
    int top = 0;

    // Rows that fit wholly in the viewport.
    int wholeRows() const { return viewport / height; }
    // The scroll bar's page: the rows that fit wholly, or one more than there are rows when
    // all of them fit, so that nothing is left to scroll.
    int pageStep() const;
    // The scroll bar's maximum: the top row that shows the last row in the last whole place.
    int lastTop() const;
    // The y of a row's top edge in the viewport; negative above it.
    int rowY(int row) const { return (row - top) * height; }
    // The row under y in the viewport, -1 above the first or below the last.
    int rowAt(int y) const;
    // The top row that brings row into view as place says; the scroll bar bounds it.
    int topShowing(int row, Place place) const;
    // Where Page Down and Page Up move the current row: to the last or first row that was in
    // view along with it, or one row on in a viewport lower than a row.
    int pageDown(int row) const;
    int pageUp(int row) const;
};
