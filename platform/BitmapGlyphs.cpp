// SPDX-License-Identifier: MIT
#include "platform/BitmapGlyphs.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <optional>
#include <utility>

namespace {

// The font itself, without the fonts Qt falls back on.
const QRawFont &fontItself(const QFont &font)
{
    // Every line of a listing but its header comes in the same font.
    thread_local QFont lastFont;
    thread_local QRawFont itself;
    if (!itself.isValid() || lastFont != font) {
        itself = QRawFont::fromFont(font);
        lastFont = font;
    }
    return itself;
}

bool inFontItself(const QFont &font, const QString &text)
{
    const QRawFont &itself = fontItself(font);
    for (const char32_t character : text.toUcs4()) {
        if (!itself.supportsCharacter(character))
            return false;
    }
    return true;
}

// The PostScript name in the font's naming table, which Qt's PDF writer names the font by.
QString postscriptName(const QRawFont &font)
{
    constexpr quint16 postscriptNameId = 6;
    const QByteArray table = font.fontTable("name");
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= table.size() ? quint16((uchar(table[at]) << 8) | uchar(table[at + 1])) : quint16(0);
    };
    const quint16 count = u16(2);
    const qsizetype strings = u16(4);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * qsizetype(i);
        if (u16(record + 6) != postscriptNameId)
            continue;
        const quint16 platform = u16(record);
        const qsizetype length = u16(record + 8);
        const qsizetype offset = strings + u16(record + 10);
        if (offset + length > table.size())
            return {};
        const QByteArray bytes = table.mid(offset, length);
        // Windows and Unicode platforms: UTF-16BE; Macintosh: one byte a character.
        if (platform == 1)
            return QString::fromLatin1(bytes);
        QString name;
        for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
            name.append(QChar(char16_t((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]))));
        return name;
    }
    return {};
}

struct FontFacts
{
    bool outlines = true;
    QString postscriptName;
};

// A table is copied to be looked at, some of them megabytes: each font is looked at once.
const FontFacts &factsOf(const QRawFont &font)
{
    thread_local QHash<QString, FontFacts> known;
    const QString key = font.familyName() + u'\n' + font.styleName();
    auto facts = known.find(key);
    if (facts == known.end()) {
        const bool outlines =
            !font.fontTable("glyf").isEmpty() || !font.fontTable("CFF ").isEmpty() || !font.fontTable("CFF2").isEmpty();
        facts = known.insert(key, FontFacts{outlines, postscriptName(font)});
    }
    return *facts;
}

bool sameFont(const QRawFont &a, const QRawFont &b)
{
    return a.familyName() == b.familyName() && a.styleName() == b.styleName();
}

// Each glyph of the line's runs in fallback fonts with the characters it was
// shaped from: a ligature gets all of them, and of a character shaped into
// several glyphs the first glyph gets it, the others none. A character that
// the layout gives no glyph of its own belongs to the glyph before it; a
// glyph met again, at another place, keeps the text of its first place.
QHash<quint32, QString> fallbackGlyphTexts(QTextLayout &layout, const QString &text, const QRawFont &itself)
{
    QHash<quint32, QString> texts;
    // The glyph that the characters read so far were shaped into, and where it is.
    std::optional<std::pair<quint32, QPointF>> open;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype length = text.at(start).isHighSurrogate() && start + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(start, length);
        std::optional<std::pair<quint32, QPointF>> first;
        bool anyGlyph = false;
        for (const QGlyphRun &run : layout.glyphRuns(int(start), int(length))) {
            const QList<quint32> glyphs = run.glyphIndexes();
            anyGlyph = anyGlyph || !glyphs.isEmpty();
            if (glyphs.isEmpty() || sameFont(run.rawFont(), itself) || first)
                continue;
            first = std::pair(glyphs.first(), run.positions().value(0));
            for (const quint32 glyph : glyphs) {
                if (!texts.contains(glyph))
                    texts.insert(glyph, QString());
            }
        }
        if (!anyGlyph || (first && open && *first == *open)) {
            if (open)
                texts[open->first] += character;
        } else if (first && texts.value(first->first).isEmpty()) {
            texts[first->first] = character;
            open = first;
        } else {
            open.reset();
        }
        start += length;
    }
    return texts;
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

void drawBitmapGlyphs(QPainter &painter, QPointF baseline, const QString &text, FallbackText &drawn)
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
    const QRawFont &itself = fontItself(painter.font());
    const QHash<quint32, QString> texts = fallbackGlyphTexts(layout, text, itself);
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (sameFont(run.rawFont(), itself))
            continue;
        const QRawFont raw = run.rawFont();
        const FontFacts &facts = factsOf(raw);
        if (!facts.outlines)
            drawAsPicture(painter, lineTop, run);
        DrawnFontText &font = drawn[facts.postscriptName];
        font.bitmaps = !facts.outlines;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (font.text.contains(glyphs.at(i)))
                continue;
            font.glyphs.push_back(glyphs.at(i));
            font.text.insert(glyphs.at(i), texts.value(glyphs.at(i)));
            if (i < advances.size() && raw.pixelSize() > 0)
                font.advance.insert(glyphs.at(i), advances.at(i).x() * 1000 / raw.pixelSize());
        }
    }
}
