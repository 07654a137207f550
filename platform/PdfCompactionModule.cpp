// SPDX-License-Identifier: MIT
#include "platform/PdfCompactionModule.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Below this, in thousandths of the font size, an advance is the font's width.
constexpr double SameAdvance = 0.00005;
constexpr int WidthDecimals = 4;
constexpr int MaxOneByteGlyph = 255;

// A text object as Qt writes it: a font, a text matrix turned upside down
// (Qt's pages draw from the top), then operators up to the first "ET" (each
// glyph moved to and shown, as glyphLine() checks), matched without going back.
const QRegularExpression &textObject()
{
    static const QRegularExpression pattern(
        uR"(BT\n(/F\d+) ([\d.]+) Tf 1 0 0 -1 0 0 Tm\n((?:[^E]++|E(?!T\n))*+)ET\n)"_s);
    return pattern;
}

const QRegularExpression &placedGlyph()
{
    static const QRegularExpression pattern(uR"(([-\d.]+) ([-\d.]+) Td <([0-9A-Fa-f]{4})> Tj\n)"_s);
    return pattern;
}

// A compacted line in its colour, inside the graphics state that Qt saves around it.
const QRegularExpression &wrappedLine()
{
    static const QRegularExpression pattern(
        uR"(q\n(/CSp cs [^\n]+ scn\n/GSa gs\n)BT\n(/F\d+ \S+ Tf 1 0 0 -1 0 0 Tm)\n(\S+) (\S+) Td ([^\n]+)\nET\nQ\n)"_s);
    return pattern;
}

QString number(double value)
{
    QString text = QString::number(value, 'f', WidthDecimals);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0"_s ? u"0"_s : text;
}

// One line of glyphs: where the first one goes, and from each to the next
// the advance in thousandths of the font size.
struct GlyphLine
{
    QString font;
    double size = 0;
    QString x;
    QString y;
    std::vector<QString> glyphs;
    std::vector<double> advances;
};

std::optional<GlyphLine> glyphLine(const QRegularExpressionMatch &object)
{
    GlyphLine line;
    line.font = object.captured(1);
    bool ok = false;
    line.size = object.capturedView(2).toDouble(&ok);
    if (!ok || line.size <= 0)
        return std::nullopt;
    const QString placed = object.captured(3);
    auto glyphs = placedGlyph().globalMatch(placed);
    qsizetype read = 0;
    while (glyphs.hasNext()) {
        const QRegularExpressionMatch glyph = glyphs.next();
        // Nothing but glyphs, each moved to and shown.
        if (glyph.capturedStart() != read)
            return std::nullopt;
        read = glyph.capturedEnd();
        if (line.glyphs.empty()) {
            line.x = glyph.captured(1);
            line.y = glyph.captured(2);
        } else {
            const double dx = glyph.capturedView(1).toDouble(&ok);
            // A glyph moved off the line is not one string's.
            if (!ok || glyph.capturedView(2) != u"0")
                return std::nullopt;
            line.advances.push_back(dx * 1000 / line.size);
        }
        line.glyphs.push_back(glyph.captured(3));
    }
    if (line.glyphs.empty() || read != placed.size())
        return std::nullopt;
    return line;
}

// A font of the document: the advances that Qt gave its glyphs, by how often each was seen.
struct FontWidths
{
    QPDFObjectHandle font;
    std::map<int, std::map<double, int>> seen;
    int lines = 0;
    int highestGlyph = 0;
    std::map<int, double> widths;
    // Whether its codes are one byte each, not Qt's two.
    bool oneByte = false;
};

using Fonts = std::map<QString, FontWidths>;

int glyphId(const QString &hex)
{
    return hex.toInt(nullptr, 16);
}

// Qt names a font after its object, the same on every page; a name that
// stands for two fonts makes the document one that this does not know.
bool noteFont(Fonts &fonts, QPDFObjectHandle page, const GlyphLine &line)
{
    QPDFObjectHandle font = page.getKey("/Resources").getKey("/Font").getKey(line.font.toStdString());
    if (!font.isDictionary() || !font.getKey("/DescendantFonts").isArray())
        return false;
    FontWidths &known = fonts[line.font];
    if (known.font.isInitialized() && known.font.getObjGen() != font.getObjGen())
        return false;
    known.font = font;
    ++known.lines;
    for (const QString &glyph : line.glyphs)
        known.highestGlyph = std::max(known.highestGlyph, glyphId(glyph));
    for (size_t i = 0; i < line.advances.size(); ++i)
        ++known.seen[glyphId(line.glyphs[i])][line.advances[i]];
    return true;
}

std::map<int, double> widthsOf(QPDFObjectHandle descendant)
{
    std::map<int, double> widths;
    QPDFObjectHandle list = descendant.getKey("/W");
    if (!list.isArray())
        return widths;
    const int count = list.getArrayNItems();
    for (int i = 0; i + 1 < count;) {
        QPDFObjectHandle first = list.getArrayItem(i);
        QPDFObjectHandle next = list.getArrayItem(i + 1);
        if (!first.isInteger())
            break;
        int id = first.getIntValueAsInt();
        if (next.isArray()) {
            for (QPDFObjectHandle width : next.aitems())
                widths[id++] = width.getNumericValue();
            i += 2;
        } else if (i + 2 < count) {
            const double width = list.getArrayItem(i + 2).getNumericValue();
            for (int last = next.getIntValueAsInt(); id <= last; ++id)
                widths[id] = width;
            i += 3;
        } else {
            break;
        }
    }
    return widths;
}

// Each glyph's width becomes the advance that Qt gave it most often, so
// that a line shown as one string puts its glyphs where Qt did.
std::map<int, double> placeWidths(FontWidths &font)
{
    QPDFObjectHandle descendant = font.font.getKey("/DescendantFonts").getArrayItem(0);
    std::map<int, double> widths = widthsOf(descendant);
    for (const auto &[id, advances] : font.seen) {
        auto most = advances.begin();
        for (auto it = advances.begin(); it != advances.end(); ++it)
            if (it->second > most->second)
                most = it;
        widths[id] = most->first;
    }
    const double defaultWidth = descendant.getKey("/DW").isNumber() ? descendant.getKey("/DW").getNumericValue() : 1000;
    const int last = widths.empty() ? -1 : widths.rbegin()->first;
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    for (int id = 0; id <= last; ++id) {
        const auto width = widths.find(id);
        list.appendItem(
            QPDFObjectHandle::newReal(width == widths.end() ? defaultWidth : width->second, WidthDecimals, true));
    }
    QPDFObjectHandle w = QPDFObjectHandle::newArray();
    w.appendItem(QPDFObjectHandle::newInteger(0));
    w.appendItem(list);
    descendant.replaceKey("/W", w);
    return widths;
}

// The line as one string, with an adjustment wherever Qt's advance is not the glyph's width.
// A glyph's code as a byte of a literal string, escaped where the string's
// syntax or a line end would take it otherwise.
QString oneByteCode(int glyph)
{
    switch (glyph) {
    case '\\':
    case '(':
    case ')':
        return u"\\"_s + QChar(glyph);
    case '\n':
        return u"\\n"_s;
    case '\r':
        return u"\\r"_s;
    default:
        return QString(QChar(glyph));
    }
}

// The line as one string, with an adjustment wherever Qt's advance is not the glyph's width.
QString shownLine(const GlyphLine &line, const FontWidths &font)
{
    const QString open = font.oneByte ? u"("_s : u"<"_s;
    const QString close = font.oneByte ? u")"_s : u">"_s;
    QString shown = open;
    bool adjusted = false;
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        shown += font.oneByte ? oneByteCode(glyphId(line.glyphs[i])) : line.glyphs[i];
        if (i >= line.advances.size())
            break;
        const auto width = font.widths.find(glyphId(line.glyphs[i]));
        const double adjustment = (width == font.widths.end() ? 0 : width->second) - line.advances[i];
        if (std::abs(adjustment) >= SameAdvance) {
            shown += close + u" "_s + number(adjustment) + u" "_s + open;
            adjusted = true;
        }
    }
    return adjusted ? u"["_s + shown + close + u"] TJ"_s : shown + close + u" Tj"_s;
}

QString compactLines(const QString &content, const Fonts &fonts)
{
    QString compact;
    qsizetype copied = 0;
    auto objects = textObject().globalMatch(content);
    while (objects.hasNext()) {
        const QRegularExpressionMatch object = objects.next();
        const std::optional<GlyphLine> line = glyphLine(object);
        if (!line || !fonts.contains(line->font))
            continue;
        compact += QStringView(content).mid(copied, object.capturedStart() - copied);
        compact += u"BT\n%1 %2 Tf 1 0 0 -1 0 0 Tm\n%3 %4 Td %5\nET\n"_s.arg(
            line->font, object.captured(2), line->x, line->y, shownLine(*line, fonts.at(line->font)));
        copied = object.capturedEnd();
    }
    compact += QStringView(content).mid(copied);
    return compact;
}

// A line shown below the one before, at the same distance as that one was
// below its own, is shown on the next line; a new distance is kept as the
// leading for those that follow.
QString movedTo(double dx, double dy, double &leading, const QString &shown)
{
    if (dx != 0 || dy >= 0)
        return u"%1 %2 Td %3\n"_s.arg(number(dx), number(dy), shown);
    if (dy == -leading)
        return shown.endsWith(u" Tj"_s) ? shown.chopped(3) + u"'\n"_s : u"T* "_s + shown + u"\n"_s;
    leading = -dy;
    return u"0 %1 TD %2\n"_s.arg(number(dy), shown);
}

// Successive lines in the same colour and font go into one text object, each
// moved to from the one before.
QString joinLines(const QString &content)
{
    QString joined;
    qsizetype copied = 0;
    QString state;
    double x = 0;
    double y = 0;
    double leading = 0;
    auto closeObject = [&] {
        if (!state.isEmpty())
            joined += u"ET\nQ\n"_s;
        state.clear();
    };
    auto lines = wrappedLine().globalMatch(content);
    while (lines.hasNext()) {
        const QRegularExpressionMatch line = lines.next();
        bool ok = false;
        const double lineX = line.capturedView(3).toDouble(&ok);
        const double lineY = ok ? line.capturedView(4).toDouble(&ok) : 0;
        if (!ok)
            continue;
        if (line.capturedStart() != copied)
            closeObject();
        joined += QStringView(content).mid(copied, line.capturedStart() - copied);
        const QString lineState = line.captured(1) + line.captured(2);
        if (lineState == state) {
            joined += movedTo(lineX - x, lineY - y, leading, line.captured(5));
        } else {
            closeObject();
            joined += u"q\n%1BT\n%2\n%3 %4 Td %5\n"_s.arg(line.captured(1), line.captured(2), line.captured(3),
                                                          line.captured(4), line.captured(5));
            state = lineState;
            leading = 0;
        }
        x = lineX;
        y = lineY;
        copied = line.capturedEnd();
    }
    closeObject();
    joined += QStringView(content).mid(copied);
    return joined;
}

QString contentOf(QPDFObjectHandle stream)
{
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return QString::fromLatin1(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
}

std::vector<QPDFObjectHandle> pageContents(QPDF &pdf)
{
    std::vector<QPDFObjectHandle> contents;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle stream = page.getObjectHandle().getKey("/Contents");
        contents.push_back(stream.isStream() ? stream : QPDFObjectHandle::newNull());
    }
    return contents;
}

// How many times each font is selected in the pages.
std::map<QString, int> fontUses(const std::vector<QString> &texts)
{
    static const QRegularExpression selection(uR"((/[^\s/]+) [\d.]+ Tf\b)"_s);
    std::map<QString, int> uses;
    for (const QString &text : texts) {
        auto selected = selection.globalMatch(text);
        while (selected.hasNext())
            ++uses[selected.next().captured(1)];
    }
    return uses;
}

// Qt's map from codes to text with codes of one byte, when its codes all fit.
std::optional<std::string> oneByteToUnicode(QPDFObjectHandle toUnicode)
{
    static const QRegularExpression twoByteCode(uR"(^<00([0-9A-Fa-f]{2})> )"_s);
    const std::shared_ptr<Buffer> data = toUnicode.getStreamData(qpdf_dl_generalized);
    const QString cmap =
        QString::fromLatin1(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
    QStringList lines = cmap.split(u'\n');
    // The codes that begin an entry: the range's first and last, or the one character.
    int codes = 0;
    for (QString &line : lines) {
        if (line.endsWith(u"begincodespacerange"_s) || line.endsWith(u"beginbfrange"_s))
            codes = 2;
        else if (line.endsWith(u"beginbfchar"_s))
            codes = 1;
        else if (line.startsWith(u"end"_s))
            codes = 0;
        else if (line == u"<0000> <FFFF>"_s)
            line = u"<00> <FF>"_s;
        else if (codes > 0) {
            QString rewritten;
            for (int code = 0; code < codes; ++code) {
                const QRegularExpressionMatch source = twoByteCode.match(line);
                if (!source.hasMatch())
                    return std::nullopt;
                rewritten += u"<"_s + source.captured(1) + u"> "_s;
                line = line.mid(source.capturedLength());
            }
            line = rewritten + line;
        }
    }
    return lines.join(u'\n').toStdString();
}

// Codes of one byte, each the glyph of that number.
constexpr char OneByteEncoding[] = "/CIDInit /ProcSet findresource begin\n"
                                   "12 dict begin\n"
                                   "begincmap\n"
                                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
                                   "/CMapName /OneByte-Identity def\n"
                                   "/CMapType 1 def\n"
                                   "1 begincodespacerange\n"
                                   "<00> <FF>\n"
                                   "endcodespacerange\n"
                                   "1 begincidrange\n"
                                   "<00> <FF> 0\n"
                                   "endcidrange\n"
                                   "endcmap\n"
                                   "CMapName currentdict /CMap defineresource pop\n"
                                   "end\n"
                                   "end\n";

// Gives a font of Qt's, two-byte codes in Identity-H, codes of one byte.
bool useOneByteCodes(QPDFObjectHandle font)
{
    QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
    if (!font.getKey("/Encoding").isNameAndEquals("/Identity-H") || !toUnicode.isStream())
        return false;
    const std::optional<std::string> text = oneByteToUnicode(toUnicode);
    if (!text)
        return false;
    QPDF &pdf = *font.getOwningQPDF();
    font.replaceKey("/ToUnicode", pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, *text)));
    QPDFObjectHandle encoding = QPDFObjectHandle::newStream(&pdf, OneByteEncoding);
    encoding.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/CMap"));
    encoding.getDict().replaceKey("/CMapName", QPDFObjectHandle::newName("/OneByte-Identity"));
    encoding.getDict().replaceKey(
        "/CIDSystemInfo", QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
    font.replaceKey("/Encoding", pdf.makeIndirectObject(encoding));
    return true;
}

bool compactPages(QPDF &pdf)
{
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    std::vector<QPDFObjectHandle> contents = pageContents(pdf);
    std::vector<QString> texts(contents.size());
    Fonts fonts;
    for (size_t i = 0; i < contents.size(); ++i) {
        if (!contents[i].isStream())
            continue;
        texts[i] = contentOf(contents[i]);
        auto objects = textObject().globalMatch(texts[i]);
        while (objects.hasNext()) {
            const std::optional<GlyphLine> line = glyphLine(objects.next());
            if (line && !noteFont(fonts, pages[i].getObjectHandle(), *line))
                return false;
        }
    }
    const std::map<QString, int> uses = fontUses(texts);
    for (auto &[name, font] : fonts) {
        font.widths = placeWidths(font);
        // Every text in the font is rewritten, so it may take codes of one byte.
        if (font.highestGlyph <= MaxOneByteGlyph && uses.at(name) == font.lines)
            font.oneByte = useOneByteCodes(font.font);
    }
    for (size_t i = 0; i < contents.size(); ++i) {
        if (!contents[i].isStream())
            continue;
        const QByteArray compact = joinLines(compactLines(texts[i], fonts)).toLatin1();
        contents[i].replaceStreamData(compact.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    return true;
}

QByteArray compacted(const QByteArray &pdf)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("job", pdf.constData(), size_t(pdf.size()));
        if (!compactPages(document))
            return pdf;
        Pl_Flate::setCompressionLevel(9);
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        writer.setRecompressFlate(true);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &) {
        return pdf;
    }
}

} // namespace

void norvaleCompactPdf(const QByteArray &pdf, QByteArray &compactedPdf)
{
    compactedPdf = compacted(pdf);
}
