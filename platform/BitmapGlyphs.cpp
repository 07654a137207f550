// SPDX-License-Identifier: MIT
#include "platform/BitmapGlyphs.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace {

// Whether the font itself, without the fonts Qt falls back on, has every character.
bool inFontItself(const QFont &font, const QString &text)
{
    // Every line of a listing but its header comes in the same font.
    thread_local QFont lastFont;
    thread_local QRawFont itself;
    if (!itself.isValid() || lastFont != font) {
        itself = QRawFont::fromFont(font);
        lastFont = font;
    }
    for (const char32_t character : text.toUcs4()) {
        if (!itself.supportsCharacter(character))
            return false;
    }
    return true;
}

bool hasOutlines(const QRawFont &font)
{
    // A table is copied to be looked at, some of them megabytes: each font is looked at once.
    thread_local QHash<QString, bool> outlined;
    const QString key = font.familyName() + u'\n' + font.styleName();
    const auto known = outlined.constFind(key);
    if (known != outlined.cend())
        return *known;
    const bool outlines =
        !font.fontTable("glyf").isEmpty() || !font.fontTable("CFF ").isEmpty() || !font.fontTable("CFF2").isEmpty();
    outlined.insert(key, outlines);
    return outlines;
}

// The run's glyphs drawn on a picture of their cells, placed from the origin
// of the layout that positioned them.
void drawAsPicture(QPainter &painter, QPointF origin, QGlyphRun run)
{
    const QRawFont font = run.rawFont();
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = font.advancesForGlyphIndexes(run.glyphIndexes());
    QRectF area;
    for (qsizetype i = 0; i < positions.size() && i < advances.size(); ++i) {
        const QPointF at = positions.at(i);
        area |= QRectF(at.x(), at.y() - font.ascent(), advances.at(i).x(), font.ascent() + font.descent());
    }
    const QRect cells = area.toAlignedRect();
    if (cells.isEmpty())
        return;
    QList<QPointF> shifted;
    shifted.reserve(positions.size());
    for (const QPointF &position : positions)
        shifted.append(position - QPointF(cells.topLeft()));
    run.setPositions(shifted);
    QImage picture(cells.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter onPicture(&picture);
    onPicture.drawGlyphRun(QPointF(), run);
    onPicture.end();
    painter.drawImage(origin + QPointF(cells.topLeft()), picture);
}

} // namespace

void drawBitmapGlyphs(QPainter &painter, QPointF baseline, const QString &text)
{
    if (inFontItself(painter.font(), text))
        return;
    QTextLayout layout(text, painter.font(), painter.device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    // The layout places its glyphs from the top of its line, the painter drew them from the baseline.
    const QPointF lineTop = baseline - QPointF(0, line.ascent());
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (!hasOutlines(run.rawFont()))
            drawAsPicture(painter, lineTop, run);
    }
}
