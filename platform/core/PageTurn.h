// SPDX-License-Identifier: MIT
#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

// How a printer turns the page on its paper, with the values of the IPP
// attribute orientation-requested. The paper's printable area is given for
// the paper upright; a turned page sees it turned with it.
enum class PageTurn {
    Portrait = 3,
    // The page turned a quarter counter-clockwise: its top lies along the paper's left edge.
    Landscape = 4,
    // The page turned a quarter clockwise: its top lies along the paper's right edge.
    ReverseLandscape = 5,
    ReversePortrait = 6,
};

// The turn that a destination's options ask for: "orientation-requested",
// else "landscape" (an option without a value, or with true, yes or on);
// portrait when neither is there or neither names a turn. Absent options are null strings.
PageTurn pageTurn(const QString &orientationRequested, const QString &landscape);

QPageLayout::Orientation pageOrientation(PageTurn turn);

// The margins outside the printable area (left, top, right, bottom of the
// upright paper) as the turned page sees them.
QMarginsF turnedMargins(const QMarginsF &paperMargins, PageTurn turn);
