// SPDX-License-Identifier: MIT
#include "platform/BitmapGlyphs.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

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

struct PlacedGlyph
{
    QRawFont font;
    quint32 glyph = 0;
    QPointF position;
};

// A glyph of a fallback font with the text it shows.
struct GlyphText
{
    QRawFont font;
    quint32 glyph = 0;
    QString text;
};

// The glyphs in fallback fonts that the character at start was shaped into,
// with whether the layout gave it any glyph at all.
std::pair<QList<PlacedGlyph>, bool> glyphsOf(QTextLayout &layout, qsizetype start, qsizetype length,
                                             const QRawFont &itself)
{
    QList<PlacedGlyph> placed;
    bool anyGlyph = false;
    for (const QGlyphRun &run : layout.glyphRuns(int(start), int(length))) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        anyGlyph = anyGlyph || !glyphs.isEmpty();
        if (sameFont(run.rawFont(), itself))
            continue;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            placed.append(PlacedGlyph{run.rawFont(), glyphs.at(i), positions.value(i)});
    }
    return {placed, anyGlyph};
}

bool samePlace(const PlacedGlyph &a, const PlacedGlyph &b)
{
    return a.glyph == b.glyph && a.position == b.position && sameFont(a.font, b.font);
}

// A cluster's glyphs with its characters: as many glyphs as characters (a
// pair of regional indicators in a font without the flag) one each, or else
// all of them to the first glyph (a ligature) and none to the others.
void giveClusterText(const QList<PlacedGlyph> &cluster, const QString &text, std::vector<GlyphText> &texts)
{
    const QList<uint> characters = text.toUcs4();
    const bool oneEach = qsizetype(characters.size()) == cluster.size();
    for (qsizetype i = 0; i < cluster.size(); ++i) {
        QString shown;
        if (oneEach)
            shown = QString::fromUcs4(reinterpret_cast<const char32_t *>(&characters.at(i)), 1);
        else if (i == 0)
            shown = text;
        texts.push_back(GlyphText{cluster.at(i).font, cluster.at(i).glyph, shown});
    }
}

// The glyphs of the line in fallback fonts, each with the characters it was
// shaped from, in the order of the characters: the order in which the
// painter draws them, right-to-left text too, and Qt's PDF writer numbers
// them. A character that the layout gives no glyph of its own belongs to
// the cluster before it.
std::vector<GlyphText> fallbackGlyphTexts(QTextLayout &layout, const QString &text, const QRawFont &itself)
{
    std::vector<GlyphText> texts;
    QList<PlacedGlyph> cluster;
    QString clusterText;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype length = text.at(start).isHighSurrogate() && start + 1 < text.size() ? 2 : 1;
        const auto [placed, anyGlyph] = glyphsOf(layout, start, length, itself);
        const bool sameCluster =
            !anyGlyph || (!placed.isEmpty() && !cluster.isEmpty() && samePlace(placed.first(), cluster.first()));
        if (!sameCluster) {
            giveClusterText(cluster, clusterText, texts);
            cluster = placed;
            clusterText.clear();
        }
        // A later character of a cluster can bring glyphs that its first did not.
        for (const PlacedGlyph &glyph : placed) {
            if (std::none_of(cluster.cbegin(), cluster.cend(),
                             [&](const PlacedGlyph &known) { return samePlace(known, glyph); }))
                cluster.append(glyph);
        }
        if (!cluster.isEmpty())
            clusterText += text.mid(start, length);
        start += length;
    }
    giveClusterText(cluster, clusterText, texts);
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

// Whether every glyph of the fallback fonts in runs has been noted in drawn:
// a glyph keeps the text of its first place, so looking at each character
// of the line again would change nothing.
bool allNoted(const QList<QGlyphRun> &runs, const QRawFont &itself, const FallbackText &drawn)
{
    for (const QGlyphRun &run : runs) {
        if (sameFont(run.rawFont(), itself))
            continue;
        const auto font = drawn.find(factsOf(run.rawFont()).postscriptName);
        if (font == drawn.end())
            return false;
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::any_of(glyphs.cbegin(), glyphs.cend(),
                        [&](quint32 glyph) { return !font->second.text.contains(glyph); }))
            return false;
    }
    return true;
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
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs) {
        if (!sameFont(run.rawFont(), itself) && !factsOf(run.rawFont()).outlines)
            drawAsPicture(painter, lineTop, run);
    }
    // In a listing of names of one script the glyphs soon recur: most lines
    // bring none that is new.
    if (allNoted(runs, itself, drawn))
        return;
    for (const GlyphText &shown : fallbackGlyphTexts(layout, text, itself)) {
        const FontFacts &facts = factsOf(shown.font);
        DrawnFontText &font = drawn[facts.postscriptName];
        font.bitmaps = !facts.outlines;
        // A glyph met again keeps the text of its first place.
        if (font.text.contains(shown.glyph))
            continue;
        font.glyphs.push_back(shown.glyph);
        font.text.insert(shown.glyph, shown.text);
        const QList<QPointF> advances = shown.font.advancesForGlyphIndexes({shown.glyph});
        if (!advances.isEmpty() && shown.font.pixelSize() > 0)
            font.advance.insert(shown.glyph, advances.first().x() * 1000 / shown.font.pixelSize());
    }
}
