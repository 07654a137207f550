// SPDX-License-Identifier: MIT
// The pictures as the program and other readers of BMP and ICO files find them: the header bytes,
// the transparent colour in each picture's lower-left pixel, and the lettering of the banner.

#include "assets/NorvaleAssets.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The checks compare pixels with rgb() of these constants, which has alpha 255, so a pixel matches
// only if it is fully opaque as well as of the right colour.
const QColor White(255, 255, 255);
const QColor Olive(128, 128, 0);
const QColor Purple(128, 0, 128);
const QColor Teal(0, 128, 128);
const QColor Grey(128, 128, 128);

// A resource that cannot be opened gives an empty array rather than an error, so callers must
// check the size before reading at fixed offsets.
QByteArray resourceBytes(const QString &name)
{
    QFile file(u":/assets/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Converting to one 32-bit format lets pictures of 4 and 24 bits per pixel and icons with alpha be
// compared through the same QRgb values. A picture that fails to load stays null through the
// conversion.
QImage resourceImage(const QString &name)
{
    return QImage(u":/assets/"_s + name).convertToFormat(QImage::Format_ARGB32);
}

// The three readers decode little-endian fields on any host and at unaligned offsets. They do not
// check bounds: the caller must know that the field lies inside the array.
quint16 u16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Signed, because a BMP height may be negative for rows stored top-down; bitmapHeader() relies on
// seeing the sign.
qint32 i32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// Rows in BMP data are padded to whole 32-bit words, hence the rounding up before the division. A
// banner row of 443 pixels at 24 bits is 10632 bits or 1329 bytes; (10632 + 31) / 32 gives 333
// words, so 1332 bytes.
int rowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Sizes of the patches of `colour` inside `area` that do not reach the edge of `area`
// (neighbours across sides only): once that colour is drawn transparent, they are holes.
std::vector<int> enclosedPatches(const QImage &image, const QRect &area, QRgb colour)
{
    std::vector<bool> seen(std::size_t(area.width() * area.height()), false);
    // Row-major position relative to the corner of the area, so the area need not start at (0, 0).
    // It holds only for points inside the area.
    auto index = [&](QPoint p) { return std::size_t((p.y() - area.top()) * area.width() + p.x() - area.left()); };
    std::vector<int> sizes;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint start(x, y);
            if (seen[index(start)] || image.pixel(start) != colour)
                continue;
            seen[index(start)] = true;
            // The patch is both the queue of the flood fill and its result: the loop below walks
            // it by index while neighbours are appended, and its final length is the pixel count.
            std::vector<QPoint> patch{start};
            bool reachesEdge = false;
            for (std::size_t i = 0; i < patch.size(); ++i) {
                // A copy, since push_back() below may move the vector's storage and leave a
                // reference dangling.
                const QPoint p = patch[i];
                // Reaching the edge does not end the fill. The whole patch must still be marked as
                // seen, or its remaining pixels would start a new patch later and might be counted
                // as a hole.
                reachesEdge = reachesEdge || p.x() == area.left() || p.x() == area.right() || p.y() == area.top()
                    || p.y() == area.bottom();
                for (const QPoint n : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    // The containment test has to come first, because index() and pixel() are only
                    // meaningful for points inside the area.
                    if (area.contains(n) && !seen[index(n)] && image.pixel(n) == colour) {
                        // Marked when queued, not when visited: a pixel with two neighbours in the
                        // patch would otherwise be queued twice and inflate the size.
                        seen[index(n)] = true;
                        patch.push_back(n);
                    }
                }
            }
            if (!reachesEdge)
                sizes.push_back(int(patch.size()));
        }
    }
    return sizes;
}

// The largest difference in any one channel, ignoring alpha. For (250, 250, 240) against white the
// differences are 5, 5 and 15, so the result is 15.
int distance(QRgb a, const QColor &b)
{
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue())});
}

// Rows of the banner's topmost and bottommost lettering pixel within columns [from, to).
std::pair<int, int> letteringRows(const QImage &banner, int from, int to)
{
    // If the columns hold no lettering these starting values are returned unchanged, so a bottom
    // row of -1 means "nothing found"; bannerArchSpansTheWidth() tests for that.
    int top = banner.height();
    int bottom = -1;
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = from; x < to; ++x) {
            if (banner.pixel(x, y) != White.rgb()) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {top, bottom};
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared, after initTestCase(). A slot
// named like a test with "_data" added supplies its rows, and the test body runs once for each
// row, reading the columns by name with QFETCH.
class TestAssets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bitmapHeader_data();
    void bitmapHeader();
    void transparentColour_data();
    void transparentColour();
    void noHolesInDrawings_data();
    void noHolesInDrawings();
    void disabledCellsAreGreyAndWhite_data();
    void disabledCellsAreGreyAndWhite();
    void pixelArtRenditions_data();
    void pixelArtRenditions();
    // Not a test itself, since Qt Test does not run slots ending in "_data". The banner tests that
    // need every density forward to it from their own data slots, so a new density is added in one
    // place.
    void banners_data();
    void bannerIsMostlyWhite_data() { banners_data(); }
    void bannerIsMostlyWhite();
    void bannerLetteringIsClearOfWhite_data() { banners_data(); }
    void bannerLetteringIsClearOfWhite();
    void bannerHasNoPinholes_data() { banners_data(); }
    void bannerHasNoPinholes();
    void bannerArchSpansTheWidth_data() { banners_data(); }
    void bannerArchSpansTheWidth();
    void bannerColours_data();
    void bannerColours();
    void bannerRenditionsAreDrawnNotEnlarged_data();
    void bannerRenditionsAreDrawnNotEnlarged();
    void iconFile();
    void iconRendition();
    void iconImage();
    void themeIcons_data();
    void themeIcons();
};

void TestAssets::initTestCase()
{
    // Called twice on purpose: the banner must still be found after a repeated call.
    initNorvaleAssets();
    initNorvaleAssets();
    QVERIFY(QFile::exists(u":/assets/banner.bmp"_s));
}

void TestAssets::bitmapHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<quint32>("pixelsPerMetre"); // 0: not checked

    // The resolutions follow from the density: 96 dots per inch divided by 0.0254 metres is about
    // 3780 per metre, and the 2x and 3x pictures have two and three times that.
    QTest::newRow("banner") << u"banner.bmp"_s << 443 << 189 << 24 << 3780u;
    QTest::newRow("banner@2x") << u"banner@2x.bmp"_s << 886 << 378 << 24 << 7560u;
    QTest::newRow("banner@3x") << u"banner@3x.bmp"_s << 1329 << 567 << 24 << 11340u;
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? u".bmp"_s : u"@2x.bmp"_s;
        // The resolution of the small 1x pictures is left unchecked, while their 2x renditions
        // must declare 7560.
        const quint32 checked = scale == 1 ? 0u : 7560u;
        for (const char *strip : {"printer", "notepad"}) {
            const QString name = QLatin1StringView(strip) + suffix;
            QTest::newRow(qPrintable(name)) << name << 32 * scale << 16 * scale << 4 << checked;
        }
        for (const char *drive : {"FLOPPY", "HARD", "NETWORK", "CDROM", "RAM"}) {
            const QString name = QLatin1StringView(drive) + suffix;
            QTest::newRow(qPrintable(name)) << name << 16 * scale << 11 * scale << 4 << checked;
        }
        for (const char *folder : {"OPENFOLDER", "CURRENTFOLDER", "CLOSEDFOLDER"}) {
            const QString name = QLatin1StringView(folder) + suffix;
            QTest::newRow(qPrintable(name)) << name << 16 * scale << 15 * scale << 4 << checked;
        }
    }
}

void TestAssets::bitmapHeader()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bitsPerPixel);
    QFETCH(quint32, pixelsPerMetre);

    const QByteArray bytes = resourceBytes(name);
    // 14 bytes of file header plus 40 of info header. Everything below reads inside these 54
    // bytes, and a resource that could not be opened fails here with an empty array.
    QVERIFY2(bytes.size() >= 54, "shorter than the two headers");
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(u32(bytes, 2), quint32(bytes.size()));
    QCOMPARE(u32(bytes, 14), 40u);
    QCOMPARE(i32(bytes, 18), width);
    QCOMPARE(i32(bytes, 22), height); // positive: rows stored bottom-up
    QCOMPARE(u16(bytes, 26), 1);
    QCOMPARE(int(u16(bytes, 28)), bitsPerPixel);
    QCOMPARE(u32(bytes, 30), 0u); // BI_RGB
    if (pixelsPerMetre != 0) {
        QCOMPARE(u32(bytes, 38), pixelsPerMetre);
        QCOMPARE(u32(bytes, 42), pixelsPerMetre);
    }

    const quint32 coloursUsed = u32(bytes, 46);
    // With 8 bits per pixel or fewer, a count of zero stands for the full palette, so 4 bits give
    // 1 << 4 = 16 entries. At 24 bits, zero really means no palette.
    const int paletteEntries =
        bitsPerPixel <= 8 ? (coloursUsed ? int(coloursUsed) : 1 << bitsPerPixel) : int(coloursUsed);
    QCOMPARE(paletteEntries, bitsPerPixel == 4 ? 16 : 0);
    const int pixelBytes = rowBytes(width, bitsPerPixel) * height;
    // The pixels must follow the palette without a gap: at 14 + 40 + 64 = 118 for the 4-bit
    // pictures and at 54 for the banners.
    QCOMPARE(u32(bytes, 10), quint32(14 + 40 + 4 * paletteEntries));
    // Nothing may trail the pixels either. For printer.bmp a row takes 16 bytes, so 16 rows take
    // 256 and the file is 118 + 256 = 374 bytes.
    QCOMPARE(bytes.size(), qsizetype(14 + 40 + 4 * paletteEntries + pixelBytes));
    // The format allows an uncompressed bitmap to leave its image size as zero.
    QVERIFY(u32(bytes, 34) == 0 || u32(bytes, 34) == quint32(pixelBytes));

    const QImage image = QImage::fromData(bytes, "BMP");
    QCOMPARE(image.size(), QSize(width, height));
}

void TestAssets::transparentColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("lowerLeft");
    QTest::addColumn<QColor>("colour");

    // Image rows count from the top, so the lower-left pixel is in row height - 1: 188 for a
    // banner of 189 rows.
    QTest::newRow("banner") << u"banner.bmp"_s << QPoint(0, 188) << White;
    QTest::newRow("printer, normal cell") << u"printer.bmp"_s << QPoint(0, 15) << Olive;
    // The button strips hold two cells of 16 x 16 side by side, and each cell's own lower-left
    // pixel is tested; the second cell starts at column 16.
    QTest::newRow("printer, disabled cell") << u"printer.bmp"_s << QPoint(16, 15) << Olive;
    QTest::newRow("notepad, normal cell") << u"notepad.bmp"_s << QPoint(0, 15) << Purple;
    QTest::newRow("notepad, disabled cell") << u"notepad.bmp"_s << QPoint(16, 15) << Purple;
    for (const char *drive : {"FLOPPY", "HARD", "NETWORK", "CDROM", "RAM"})
        QTest::newRow(drive) << QLatin1StringView(drive) + u".bmp"_s << QPoint(0, 10) << Teal;
    for (const char *folder : {"OPENFOLDER", "CURRENTFOLDER", "CLOSEDFOLDER"})
        QTest::newRow(folder) << QLatin1StringView(folder) + u".bmp"_s << QPoint(0, 14) << Teal;
}

void TestAssets::transparentColour()
{
    QFETCH(QString, name);
    QFETCH(QPoint, lowerLeft);
    QFETCH(QColor, colour);

    const QImage image = resourceImage(name);
    QVERIFY(!image.isNull());
    QCOMPARE(QColor(image.pixel(lowerLeft)), colour);
}

// A drawing whose own pixels take the transparent colour would show the background through it.
void TestAssets::noHolesInDrawings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("cell");

    QTest::newRow("printer") << u"printer.bmp"_s << QRect(0, 0, 16, 16);
    QTest::newRow("notepad") << u"notepad.bmp"_s << QRect(0, 0, 16, 16);
    for (const char *drive : {"FLOPPY", "HARD", "NETWORK", "CDROM", "RAM"})
        QTest::newRow(drive) << QLatin1StringView(drive) + u".bmp"_s << QRect(0, 0, 16, 11);
    for (const char *folder : {"OPENFOLDER", "CURRENTFOLDER", "CLOSEDFOLDER"})
        QTest::newRow(folder) << QLatin1StringView(folder) + u".bmp"_s << QRect(0, 0, 16, 15);
}

void TestAssets::noHolesInDrawings()
{
    QFETCH(QString, name);
    QFETCH(QRect, cell);

    const QImage image = resourceImage(name);
    // Taken from the picture rather than from a constant, so this test does not depend on which
    // colour is the transparent one.
    const QRgb transparent = image.pixel(cell.bottomLeft());
    int drawn = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x)
            drawn += image.pixel(x, y) != transparent;
    }
    // More than a third of the cell must be drawn: at least 86 of the 256 pixels of a button cell,
    // or 59 of the 176 of a drive. Without this, an empty picture would pass the hole check.
    QVERIFY2(drawn > cell.width() * cell.height() / 3, "the drawing is too small to recognise");
    QVERIFY(enclosedPatches(image, cell, transparent).empty());
}

void TestAssets::disabledCellsAreGreyAndWhite_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("printer") << u"printer.bmp"_s;
    QTest::newRow("notepad") << u"notepad.bmp"_s;
}

void TestAssets::disabledCellsAreGreyAndWhite()
{
    QFETCH(QString, name);

    const QImage image = resourceImage(name);
    // The lower-left pixel of the right-hand cell; the loops below cover only columns 16 to 31.
    const QRgb background = image.pixel(16, 15);
    int grey = 0;
    int white = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x) {
            const QRgb c = image.pixel(x, y);
            grey += c == Grey.rgb();
            white += c == White.rgb();
            QVERIFY2(c == Grey.rgb() || c == White.rgb() || c == background,
                     qPrintable(u"(%1, %2) is %3"_s.arg(x).arg(y).arg(QColor(c).name())));
        }
    }
    // An even fill of one colour would pass the loop above, so both drawing colours must really
    // occur.
    QVERIFY(grey > 20);
    QVERIFY(white > 10);
}

// The pixel art of the buttons and lists is the design at every density: a 2x rendition is the
// picture with each pixel drawn as a 2 x 2 square, so it keeps its transparent colour too.
void TestAssets::pixelArtRenditions_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"printer", "notepad", "FLOPPY", "HARD", "NETWORK", "CDROM", "RAM", "OPENFOLDER",
                             "CURRENTFOLDER", "CLOSEDFOLDER"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAssets::pixelArtRenditions()
{
    QFETCH(QString, name);

    const QImage picture = resourceImage(name + u".bmp"_s);
    const QImage rendition = resourceImage(name + u"@2x.bmp"_s);
    QVERIFY(!picture.isNull());
    // Compared before the pixels, so that halving any rendition coordinate lands inside the
    // picture.
    QCOMPARE(rendition.size(), picture.size() * 2);
    for (int y = 0; y < rendition.height(); ++y) {
        // Integer division maps both pixels of a pair to one source pixel: columns 6 and 7 both
        // read column 3.
        for (int x = 0; x < rendition.width(); ++x)
            QCOMPARE(rendition.pixel(x, y), picture.pixel(x / 2, y / 2));
    }
}

void TestAssets::banners_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scale");
    QTest::newRow("1x") << u"banner.bmp"_s << 1;
    QTest::newRow("2x") << u"banner@2x.bmp"_s << 2;
    QTest::newRow("3x") << u"banner@3x.bmp"_s << 3;
}

void TestAssets::bannerIsMostlyWhite()
{
    QFETCH(QString, name);
    const QImage banner = resourceImage(name);
    qsizetype white = 0;
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = 0; x < banner.width(); ++x)
            white += banner.pixel(x, y) == White.rgb();
    }
    // The cast comes before the division, which would otherwise be done in integers and give 0.
    // The upper bound catches a banner with too little lettering, the lower one a background that
    // is not pure white.
    const double share = double(white) / (banner.width() * banner.height());
    QVERIFY2(share > 0.6 && share < 0.8, qPrintable(QString::number(share)));
}

// White is transparent, so a lettering pixel that is white or nearly so would read as a speck of
// background, or as white where a scaler rounds it.
void TestAssets::bannerLetteringIsClearOfWhite()
{
    QFETCH(QString, name);
    const QImage banner = resourceImage(name);
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = 0; x < banner.width(); ++x) {
            const QRgb c = banner.pixel(x, y);
            // Pure white is background and passes; anything else must differ by 16 or more in some
            // channel. (240, 255, 255) is only 15 away and fails, while (239, 255, 255) passes.
            if (c != White.rgb())
                QVERIFY2(distance(c, White) >= 16, qPrintable(u"(%1, %2)"_s.arg(x).arg(y)));
        }
    }
}

// Only the counters of "o", "a" and "e" may enclose white; anything smaller is a pinhole.
void TestAssets::bannerHasNoPinholes()
{
    QFETCH(QString, name);
    QFETCH(int, scale);
    const QImage banner = resourceImage(name);
    // White connected to the picture's border is the background and is not reported, which leaves
    // only white shut in by lettering.
    const std::vector<int> enclosed = enclosedPatches(banner, banner.rect(), White.rgb());
    QVERIFY(enclosed.size() <= 3);
    // The limit is an area, so it grows with the square of the scale: 48 pixels at 1x, 192 at 2x
    // and 432 at 3x.
    for (int size : enclosed)
        QVERIFY2(size >= 48 * scale * scale, qPrintable(QString::number(size)));
}

void TestAssets::bannerArchSpansTheWidth()
{
    QFETCH(QString, name);
    const QImage banner = resourceImage(name);
    const int w = banner.width();
    // Some lettering must lie within the outermost eight columns on each side. The eight is not
    // scaled, so the denser banners have to come relatively closer to the border.
    QVERIFY(letteringRows(banner, 0, 8).second >= 0);
    QVERIFY(letteringRows(banner, w - 8, w).second >= 0);

    // Rows count downwards, so a smaller row is higher up. The middle 40 columns must have both
    // their top and their bottom above those of the outer tenths, which is what makes the
    // lettering an arch. At 1x the outer tenths are 44 columns wide.
    const auto [leftTop, leftBottom] = letteringRows(banner, 0, w / 10);
    const auto [middleTop, middleBottom] = letteringRows(banner, w / 2 - 20, w / 2 + 20);
    const auto [rightTop, rightBottom] = letteringRows(banner, w - w / 10, w);
    QVERIFY(middleTop < leftTop && middleTop < rightTop);
    QVERIFY(middleBottom < leftBottom && middleBottom < rightBottom);
}

void TestAssets::bannerColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("pale yellow face") << QColor(255, 253, 186);
    QTest::newRow("salmon face") << QColor(250, 138, 122);
    QTest::newRow("dark blue") << QColor(0, 34, 68);
    QTest::newRow("medium blue") << QColor(0, 79, 158);
}

void TestAssets::bannerColours()
{
    QFETCH(QColor, colour);

    const QImage banner = resourceImage(u"banner.bmp"_s);
    int near = 0;
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = 0; x < banner.width(); ++x)
            near += distance(banner.pixel(x, y), colour) <= 24;
    }
    // A count of near matches rather than exact ones, so blended edge pixels within 24 per channel
    // also help to reach 200.
    QVERIFY2(near >= 200, qPrintable(QString::number(near)));
}

// The denser renditions are drawn from the lettering's outline: the same picture as the 96-dpi one,
// with finer edges rather than the same pixels repeated.
void TestAssets::bannerRenditionsAreDrawnNotEnlarged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scale");
    QTest::newRow("2x") << u"banner@2x.bmp"_s << 2;
    QTest::newRow("3x") << u"banner@3x.bmp"_s << 3;
}

void TestAssets::bannerRenditionsAreDrawnNotEnlarged()
{
    QFETCH(QString, name);
    QFETCH(int, scale);

    const QImage picture = resourceImage(u"banner.bmp"_s);
    const QImage rendition = resourceImage(name);
    // The sizes must match first, because the loops below compute rendition coordinates from those
    // of the picture.
    QCOMPARE(rendition.size(), picture.size() * scale);

    // Where the 96-dpi picture is white, the rendition's square of pixels is mostly white too.
    int agree = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            int white = 0;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx)
                    white += rendition.pixel(x * scale + dx, y * scale + dy) == White.rgb();
            }
            // The square counts as white only with a strict majority: 3 of 4 pixels at 2x, 5 of 9
            // at 3x. A tie of 2 against 2 counts as lettering.
            agree += (picture.pixel(x, y) == White.rgb()) == (2 * white > scale * scale);
        }
    }
    const double share = double(agree) / (picture.width() * picture.height());
    // Edge pixels may fall either way, so up to 3 percent of the squares may disagree with the
    // picture.
    QVERIFY2(share > 0.97, qPrintable(QString::number(share)));

    // Rows of the lettering that repeat the row above them are blown-up pixels; the white margins
    // above and below the lettering are the only runs.
    const auto [top, bottom] = letteringRows(rendition, 0, rendition.width());
    int repeated = 0;
    // Starts below the top row so that each comparison stays within the lettering. An ARGB32 row
    // has no padding, so comparing its bytes compares its pixels.
    for (int y = top + 1; y <= bottom; ++y)
        repeated += std::equal(rendition.constScanLine(y), rendition.constScanLine(y) + rendition.bytesPerLine(),
                               rendition.constScanLine(y - 1));
    // Doubling the rows would make about every second one a repeat. A span of 350 rows allows only
    // 7, so a few chance repeats pass and an enlarged picture does not.
    QVERIFY2(repeated <= (bottom - top) / 50, qPrintable(QString::number(repeated)));
}

void TestAssets::iconRendition()
{
    const QImage icon = resourceImage(u"mainicon.ico"_s);
    const QImage rendition = resourceImage(u"mainicon@2x.ico"_s);
    QCOMPARE(rendition.size(), QSize(64, 64));
    for (int y = 0; y < 64; ++y) {
        // The pixel values include alpha here, so the transparent area must be enlarged exactly as
        // well.
        for (int x = 0; x < 64; ++x)
            QCOMPARE(rendition.pixel(x, y), icon.pixel(x / 2, y / 2));
    }
}

void TestAssets::iconFile()
{
    const QByteArray bytes = resourceBytes(u"mainicon.ico"_s);
    // A 6-byte directory header, one 16-byte entry and the 40-byte info header of the image; the
    // reads below stay inside these 62 bytes.
    QVERIFY(bytes.size() >= 22 + 40);
    QCOMPARE(u16(bytes, 0), 0);
    QCOMPARE(u16(bytes, 2), 1); // an icon
    QCOMPARE(u16(bytes, 4), 1); // one image
    QCOMPARE(quint8(bytes[6]), 32);
    QCOMPARE(quint8(bytes[7]), 32);
    QCOMPARE(quint8(bytes[8]), 16);
    QCOMPARE(u16(bytes, 12), 4);
    QCOMPARE(u32(bytes, 18), 22u);
    // The entry's data size must cover everything after the directory, so the single image runs to
    // the end of the file.
    QCOMPARE(u32(bytes, 14), quint32(bytes.size() - 22));

    const int header = 22;
    // An image in an icon has no 14-byte file header, so the field offsets are those in
    // bitmapHeader() less 14: the width is at 4 instead of 18.
    QCOMPARE(u32(bytes, header), 40u);
    QCOMPARE(i32(bytes, header + 4), 32);
    QCOMPARE(i32(bytes, header + 8), 64); // colour bitmap and mask
    QCOMPARE(u16(bytes, header + 14), 4);
    QCOMPARE(u32(bytes, header + 16), 0u);
    const int colours = rowBytes(32, 4) * 32;
    // The mask has one bit per pixel, so a row of 32 takes 4 bytes and the mask 128.
    const int mask = rowBytes(32, 1) * 32;
    // Header, palette, colours and mask add up to 22 + 40 + 64 + 512 + 128 = 766 bytes, with
    // nothing left over.
    QCOMPARE(bytes.size(), qsizetype(header + 40 + 16 * 4 + colours + mask));
}

void TestAssets::iconImage()
{
    const QImage icon = resourceImage(u"mainicon.ico"_s);
    QCOMPARE(icon.size(), QSize(32, 32));
    int transparent = 0;
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            transparent += qAlpha(icon.pixel(x, y)) == 0;
            opaque += qAlpha(icon.pixel(x, y)) == 255;
        }
    }
    // The two counts must cover all 1024 pixels, which rules out partly transparent ones.
    QCOMPARE(transparent + opaque, 32 * 32);
    QVERIFY(transparent > 100);
    QVERIFY(opaque > 300);
    // The printer stands at the upper right and the tray at the lower left; the other corners are empty.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(31, 31)), 0);
}

void TestAssets::themeIcons_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestAssets::themeIcons()
{
    QFETCH(int, size);

    const QImage icon = resourceImage(u"icon-%1.png"_s.arg(size));
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    // The probe points scale with the icon and follow the same layout as the small icon: one in
    // the upper right, one in the lower left. At size 48 they are (36, 19) and (12, 42).
    // Multiplying before dividing keeps the rounding below one pixel.
    QCOMPARE(qAlpha(icon.pixel(size * 3 / 4, size * 2 / 5)), 255);
    QCOMPARE(qAlpha(icon.pixel(size / 4, size * 7 / 8)), 255);
}

// Creates a QCoreApplication only, so the tests need no display; QImage works without one.
QTEST_GUILESS_MAIN(TestAssets)

#include "tst_assets.moc"
