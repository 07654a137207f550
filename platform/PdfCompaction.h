// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The same pages as the PDF that QPdfWriter made, in fewer bytes. Qt places
// every glyph of a line with an operator of its own and wraps every line in a
// text object of its own: here a line is shown as one string, with the few
// glyph advances that differ from its font's widths (kerning) given in it,
// successive lines in the same colour share one text object, each on the
// leading of the one before when it can, the fonts' widths become the
// advances that Qt placed its glyphs by, a font whose every text was so
// rewritten and that has no more than 256 glyphs takes codes of one byte, and
// the objects go into compressed object streams. Text drawn in any other form
// is left as it is. A PDF that cannot be read, or whose fonts are not named as
// Qt names them, comes back unchanged, as does every PDF when the module that
// compacts them (PdfCompactionModule.h) cannot be loaded.
QByteArray compactedPdf(const QByteArray &pdf);
