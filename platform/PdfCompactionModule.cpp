// SPDX-License-Identifier: MIT
#include "platform/PdfCompactionModule.h"

#include <QRegularExpression>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Entries of a bfchar block of a CMap, at most.
constexpr int CMapBlock = 100;
constexpr int WidthDecimals = 3;

// The presentation forms of the alphabetic and Arabic scripts that stand for
// other letters: a shaped glyph's own code points, whose plain letters are
// their compatibility decomposition. A Hebrew letter with its points is the
// same text as the letter and points (readers give one as the other), and a
// reader places its points right only in that one code point.
bool isPresentationForm(QChar c)
{
    const bool block =
        (c.unicode() >= 0xFB00 && c.unicode() <= 0xFDFF) || (c.unicode() >= 0xFE70 && c.unicode() <= 0xFEFF);
    return block && c.decompositionTag() != QChar::Canonical;
}

struct ToUnicode
{
    QString head; // up to the end of the code space
    int digits = 4; // hexadecimal digits of a code
    std::map<uint, QString> text;
};

QString utf16(QStringView hex)
{
    QString text;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text.append(QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16))));
    return text;
}

// Reads a ToUnicode map of single and ranged entries; nothing when it holds
// something else or nothing.
std::optional<ToUnicode> readToUnicode(const QString &cmap)
{
    static const QRegularExpression blocks(uR"((beginbfchar|beginbfrange)(.*?)end(?:bfchar|bfrange))"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression single(uR"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>)"_s);
    static const QRegularExpression range(
        uR"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(?:<([0-9A-Fa-f]*)>|\[([^\]]*)\]))"_s);
    static const QRegularExpression item(uR"(<([0-9A-Fa-f]*)>)"_s);
    const qsizetype space = cmap.indexOf(u"endcodespacerange"_s);
    if (space < 0)
        return std::nullopt;
    ToUnicode map;
    map.head = cmap.left(space + qsizetype(sizeof("endcodespacerange") - 1));
    auto found = blocks.globalMatch(cmap);
    while (found.hasNext()) {
        const QRegularExpressionMatch block = found.next();
        const bool ranges = block.captured(1) == u"beginbfrange";
        auto entries = (ranges ? range : single).globalMatch(block.captured(2));
        while (entries.hasNext()) {
            const QRegularExpressionMatch entry = entries.next();
            map.digits = int(entry.capturedLength(1));
            const uint first = entry.capturedView(1).toUInt(nullptr, 16);
            if (!ranges) {
                map.text[first] = utf16(entry.capturedView(2));
                continue;
            }
            const uint last = entry.capturedView(2).toUInt(nullptr, 16);
            if (last < first)
                return std::nullopt;
            if (entry.hasCaptured(4)) {
                auto items = item.globalMatch(entry.captured(4));
                for (uint code = first; code <= last && items.hasNext(); ++code)
                    map.text[code] = utf16(items.next().capturedView(1));
            } else {
                // Successive codes, the last UTF-16 unit counting up.
                QString text = utf16(entry.capturedView(3));
                for (uint code = first; code <= last && !text.isEmpty(); ++code) {
                    map.text[code] = text;
                    text.back() = QChar(char16_t(text.back().unicode() + 1));
                }
            }
        }
    }
    if (map.text.empty())
        return std::nullopt;
    return map;
}

QString hex(QStringView text)
{
    QString digits;
    for (const QChar c : text)
        digits += u"%1"_s.arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    return digits;
}

QString writtenToUnicode(const ToUnicode &map)
{
    QString cmap = map.head + u'\n';
    auto entry = map.text.begin();
    while (entry != map.text.end()) {
        QString block;
        int count = 0;
        for (; entry != map.text.end() && count < CMapBlock; ++entry) {
            if (entry->second.isEmpty())
                continue;
            ++count;
            block +=
                u"<%1> <%2>\n"_s.arg(entry->first, map.digits, 16, QLatin1Char('0')).toUpper().arg(hex(entry->second));
        }
        cmap += u"%1 beginbfchar\n%2endbfchar\n"_s.arg(count).arg(block);
    }
    return cmap + u"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"_s;
}

std::optional<ToUnicode> toUnicodeOf(QPDFObjectHandle stream)
{
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return readToUnicode(
        QString::fromLatin1(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize())));
}

void replaceToUnicode(QPDFObjectHandle stream, const ToUnicode &map)
{
    stream.replaceStreamData(writtenToUnicode(map).toStdString(), QPDFObjectHandle::newNull(),
                             QPDFObjectHandle::newNull());
}

// Gives the shaped glyphs of a font their letters: Qt names a glyph by the
// first code point that the font's own table maps to it, for a joined Arabic
// letter or a ligature its presentation form, which a reader then extracts
// in place of the letters.
bool givePlainLetters(ToUnicode &map)
{
    bool changed = false;
    for (auto &[code, text] : map.text) {
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isPresentationForm(c); })) {
            text = text.normalized(QString::NormalizationForm_KC);
            changed = true;
        }
    }
    return changed;
}

// The highest code of a font that Qt embedded: it numbers a font's glyphs
// from 1 in the order of their first use, and embeds a font file of exactly
// those glyphs after the empty one.
std::optional<uint> highestCode(QPDFObjectHandle font)
{
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() != 1)
        return std::nullopt;
    QPDFObjectHandle file = descendants.getArrayItem(0).getKey("/FontDescriptor").getKey("/FontFile2");
    if (!file.isStream())
        return std::nullopt;
    const std::shared_ptr<Buffer> data = file.getStreamData(qpdf_dl_generalized);
    const auto *bytes = data->getBuffer();
    const size_t size = data->getSize();
    const auto u16 = [&](size_t at) { return at + 2 <= size ? uint((bytes[at] << 8) | bytes[at + 1]) : 0U; };
    const auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
    // The table directory, then the glyph count in the maximum profile.
    constexpr size_t directory = 12;
    constexpr size_t entry = 16;
    for (uint table = 0; table < u16(4); ++table) {
        const size_t at = directory + entry * table;
        if (at + entry > size)
            return std::nullopt;
        if (std::equal(bytes + at, bytes + at + 4, "maxp")) {
            const uint glyphs = u16(size_t(u32(at + 8)) + 4);
            if (glyphs == 0)
                return std::nullopt;
            return glyphs - 1;
        }
    }
    return std::nullopt;
}

// Gives a font without outlines, to which Qt gives one width for every
// glyph, each glyph's own advance, the one its glyphs were placed by.
void giveOwnWidths(QPDFObjectHandle font, const DrawnFontText &drawn)
{
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (const quint32 glyph : drawn.glyphs)
        widths.appendItem(QPDFObjectHandle::newReal(drawn.advance.value(glyph), WidthDecimals));
    QPDFObjectHandle ranges = QPDFObjectHandle::newArray();
    ranges.appendItem(QPDFObjectHandle::newInteger(1));
    ranges.appendItem(widths);
    font.getKey("/DescendantFonts").getArrayItem(0).replaceKey("/W", ranges);
}

// Gives the glyphs of a font that Qt fell back on the text they were drawn
// for, where Qt gave them none, when the font holds exactly the glyphs noted.
bool giveFallbackText(QPDFObjectHandle font, ToUnicode &map, const FallbackText &drawn)
{
    QPDFObjectHandle name = font.getKey("/BaseFont");
    if (!name.isName())
        return false;
    const auto noted = drawn.find(QString::fromStdString(name.getName()).mid(1));
    if (noted == drawn.end() || highestCode(font) != uint(noted->second.glyphs.size()))
        return false;
    if (noted->second.bitmaps)
        giveOwnWidths(font, noted->second);
    bool changed = false;
    for (uint code = 1; code <= noted->second.glyphs.size(); ++code) {
        QString &text = map.text[code];
        // Only what Qt did not name: a glyph that it names, it names well
        // enough. A glyph of a letter with its own marks (an Indic half form)
        // is left too: a reader reorders marks by rules of its own, so the
        // text given would not read as the name either.
        const QString &given = noted->second.text.value(noted->second.glyphs[code - 1]);
        const bool marks =
            std::any_of(given.cbegin(), given.cend(), [](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
        if ((text.isEmpty() || text == QChar(u'\0')) && !given.isEmpty() && !marks) {
            text = given;
            changed = true;
        }
    }
    return changed;
}

void giveText(QPDFObjectHandle font, const FallbackText &drawn)
{
    QPDFObjectHandle stream = font.getKey("/ToUnicode");
    if (!stream.isStream())
        return;
    std::optional<ToUnicode> map = toUnicodeOf(stream);
    if (!map)
        return;
    const bool letters = givePlainLetters(*map);
    const bool fallbacks = giveFallbackText(font, *map, drawn);
    if (letters || fallbacks)
        replaceToUnicode(stream, *map);
}

QByteArray compacted(const QByteArray &pdf, const FallbackText &drawn)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("job", pdf.constData(), size_t(pdf.size()));
        for (QPDFObjectHandle object : document.getAllObjects()) {
            if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font"))
                giveText(object, drawn);
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        // Qt compresses its streams already; compressing them again, harder,
        // would save a tenth of the bytes for more time than the print takes.
        writer.setCompressStreams(true);
        writer.setRecompressFlate(false);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &) {
        return pdf;
    }
}

} // namespace

void norvaleCompactPdf(const QByteArray &pdf, const FallbackText &drawn, QByteArray &compactedPdf)
{
    compactedPdf = compacted(pdf, drawn);
}
