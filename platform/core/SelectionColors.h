// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QMetaType>

// The relative luminance of a colour and the contrast ratio of two, as WCAG 2.1 defines them:
// 1:1 for the same colour, 21:1 for black and white.
double relativeLuminance(QColor color);
double contrastRatio(QColor a, QColor b);

// A selected row, or selected text: its ground and its text.
struct SelectionPair
{
    QColor ground;
    QColor text;

    friend bool operator==(const SelectionPair &, const SelectionPair &) = default;
};

// The selection in the control that has the keyboard, and in one that has not.
struct SelectionColors
{
    SelectionPair focused;
    SelectionPair other;

    friend bool operator==(const SelectionColors &, const SelectionColors &) = default;
};
Q_DECLARE_METATYPE(SelectionColors)

// What a selection must reach on a control's ground: the focused selection stands out from the
// ground as a focus mark does, and every selected text can be read on its row.
constexpr double FocusedSelectionContrast = 3.0;
constexpr double SelectedTextContrast = 4.5;

// The selection colours to draw on controls whose ground is `base`, from the colours the window
// would rather use (`wanted`) and the theme's (`theme`), in that order of preference:
// - focused: the first ground of the two that stands at least 3:1 from `base`; when neither does,
//   the theme's ground with its lightness moved away from `base` until it does;
// - other: the first ground of the two whose contrast against `base` is lower than the focused
//   one's; when neither is, the theme's ground moved towards `base` until its contrast is at
//   most halfway (the square root of the focused one's), so that the selected row of the
//   control without the keyboard is always the fainter, and plainly so;
// - on each ground, its own text where that reads at 4.5:1, else black or white, whichever
//   reads better (one of them always reaches 4.5:1).
// Colours are taken without their alpha, in 8-bit channels; the result is opaque and depends on
// nothing else.
SelectionColors selectionColors(QColor base, const SelectionColors &wanted, const SelectionColors &theme);
