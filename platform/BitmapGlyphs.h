// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QPointF>
#include <QString>

#include <map>
#include <vector>

class QPainter;

// The glyphs that a font drew in a job, each with the text it shows, in the
// order of their first use: the order in which Qt's PDF writer numbers them
// in the font it embeds.
struct DrawnFontText
{
    std::vector<quint32> glyphs;
    QHash<quint32, QString> text;
    // A font without outlines: Qt gives its glyphs one width, not their own.
    bool bitmaps = false;
    // In thousandths of the font's size, as a PDF font gives its widths.
    QHash<quint32, double> advance;
};

// The fonts that Qt fell back on, by their PostScript names, as the PDF names them.
using FallbackText = std::map<QString, DrawnFontText>;

// Draws again, as pictures, the glyphs of text that come from a font without
// outlines (a colour emoji font of bitmaps), text being the line that the
// painter has just drawn with its font from baseline, and notes in drawn
// every glyph of the fonts that Qt fell back on for it. Qt's PDF engine
// embeds a font without outlines as if it had some, so its glyphs print as
// blanks, and gives no text to a glyph of a character beyond the first
// 65,536 (emoji among them), nor on some versions to a glyph that shaping
// chose (a joined Arabic letter): the pictures are the ink, and the glyphs
// stay the text once compactedPdf() has given them what drawn holds. Text whose
// every character is in the painter's font itself is left alone, at the
// cost of a look-up a character.
void drawBitmapGlyphs(QPainter &painter, QPointF baseline, const QString &text, FallbackText &drawn);
