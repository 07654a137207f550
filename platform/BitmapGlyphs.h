// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QString>

class QPainter;

// Draws again, as pictures, the glyphs of text that come from a font without
// outlines (a colour emoji font of bitmaps), text being the line that the
// painter has just drawn with its font from baseline. Qt's PDF engine embeds
// such a font as if it had outlines, so its glyphs print as blanks: the
// pictures are the ink, and the blank glyphs below them stay the text that a
// reader extracts. Text whose every character is in the painter's font itself
// is left alone, at the cost of a look-up a character.
void drawBitmapGlyphs(QPainter &painter, QPointF baseline, const QString &text);
