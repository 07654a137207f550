// SPDX-License-Identifier: MIT
// Draws every picture of Norvale and writes it into the folder given on the command line.
//
// The bitmaps are written byte by byte: QImage cannot write 4-bit BMPs, and the banner must carry
// exactly 24 bits per pixel and 96 dots per inch. The lettering uses the Liberation font files
// themselves, so the result does not depend on the fonts the machine has configured.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QRadialGradient>
#include <QSaveFile>
#include <QString>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The 16 colours of the VGA palette, in the order Windows uses for 4-bit bitmaps.
constexpr std::array<QRgb, 16> Vga = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// The enumerators are indices into the array above, so both must keep the same order. Enum and
// array share a name, which C++ allows: plain Vga means the array, and the type would have to be
// written "enum Vga". Being unscoped, the values turn into std::uint8_t without a cast.
enum Vga : std::uint8_t {
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Grey,
    Red,
    Lime,
    Yellow,
    Blue,
    Fuchsia,
    Aqua,
    White,
};

// 96 / 0.0254 is 3779.5, rounded up because bitmap headers hold whole pixels per metre.
constexpr int PixelsPerMetre = 3780; // 96 dots per inch

// One letter per palette colour in the character maps below; '.' is the picture's background.
std::uint8_t paletteIndex(char c, std::uint8_t background)
{
    switch (c) {
    // The one letter whose meaning depends on the caller: '.' is Olive in the printer glyph,
    // Purple in the notepad and Teal in the folder pictures and the icon.
    case '.':
        return background;
    case 'K':
        return Black;
    case 'r':
        return Maroon;
    case 'g':
        return Green;
    case 'y':
        return Olive;
    case 'n':
        return Navy;
    case 'p':
        return Purple;
    case 't':
        return Teal;
    case 'S':
        return Silver;
    case 'G':
        return Grey;
    case 'R':
        return Red;
    case 'L':
        return Lime;
    case 'Y':
        return Yellow;
    case 'B':
        return Blue;
    case 'F':
        return Fuchsia;
    case 'A':
        return Aqua;
    case 'W':
        return White;
    }
    // A mistyped letter ends the whole run: main catches the exception, prints this text and
    // returns 1.
    throw std::invalid_argument("unknown colour letter in a character map");
}

// A picture in palette indices, rows from the top.
struct Indexed
{
    int width = 0;
    int height = 0;
    // Row-major, width * height entries, each 0 to 15. The range matters: values index the
    // 16-entry palette and are packed into four bits by putPixels4.
    std::vector<std::uint8_t> pixels;

    // Neither accessor checks its range. An x equal to width would quietly reach the first pixel
    // of the next row, so callers must stay within the picture.
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
    void set(int x, int y, std::uint8_t v) { pixels[std::size_t(y * width + x)] = v; }
};

Indexed fromMap(std::initializer_list<std::string_view> rows, std::uint8_t background)
{
    Indexed out;
    // The first row sets the width that the others are held to, so the list must have at least one
    // row.
    out.width = int(rows.begin()->size());
    out.height = int(rows.size());
    for (std::string_view row : rows) {
        // Pixels are appended with no mark between rows, so a row one letter short would shift
        // everything after it by one pixel.
        if (int(row.size()) != out.width)
            throw std::invalid_argument("character map rows differ in length");
        for (char c : row)
            out.pixels.push_back(paletteIndex(c, background));
    }
    return out;
}

// The disabled look of a button glyph: the dark pixels become a grey outline, with a
// white highlight one pixel down and to the right of it; the rest is background.
Indexed disabledCell(const Indexed &normal, std::uint8_t background)
{
    // Coordinates left of or above the picture count as not dark, because the loop below asks
    // about x - 1 and y - 1. Nothing asks beyond the right or bottom edge.
    auto isDark = [&](int x, int y) {
        if (x < 0 || y < 0)
            return false;
        const std::uint8_t v = normal.at(x, y);
        // The background has to be excluded by index, since Olive (grey value 108) and Purple (64)
        // would themselves pass as dark. Of the other colours, red (87) and grey (128) count as
        // dark, while aqua (167), silver (192) and white do not.
        return v != background && qGray(Vga[v]) < 160;
    };
    // The copy supplies the size; every pixel is then overwritten. isDark keeps reading the
    // untouched original, so a pixel already turned grey or white cannot influence its neighbours.
    Indexed out = normal;
    for (int y = 0; y < normal.height; ++y) {
        for (int x = 0; x < normal.width; ++x) {
            // The outline is tested before the highlight. White therefore appears only where a
            // pixel is not dark itself but the one above and to the left of it is.
            if (isDark(x, y))
                out.set(x, y, Grey);
            else if (isDark(x - 1, y - 1))
                out.set(x, y, White);
            else
                out.set(x, y, background);
        }
    }
    return out;
}

Indexed sideBySide(const Indexed &left, const Indexed &right)
{
    // Both pictures must have the same height: the left one's is used for both. Two 16 x 16 cells
    // give one picture of 32 x 16.
    Indexed out;
    out.width = left.width + right.width;
    out.height = left.height;
    out.pixels.resize(std::size_t(out.width * out.height));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < left.width; ++x)
            out.set(x, y, left.at(x, y));
        for (int x = 0; x < right.width; ++x)
            out.set(left.width + x, y, right.at(x, y));
    }
    return out;
}

// Each pixel as a square of scale x scale pixels.
Indexed enlarged(const Indexed &picture, int scale)
{
    Indexed out;
    out.width = picture.width * scale;
    out.height = picture.height * scale;
    out.pixels.resize(std::size_t(out.width * out.height));
    for (int y = 0; y < out.height; ++y) {
        // Integer division maps each block back to its source pixel: at scale 2, columns 0 and 1
        // read column 0, columns 2 and 3 read column 1. Scale 1 yields a plain copy.
        for (int x = 0; x < out.width; ++x)
            out.set(x, y, picture.at(x / scale, y / scale));
    }
    return out;
}

// "name.ext" for the picture itself, "name@2x.ext" for the one drawn twice as large, as Qt names
// renditions for denser screens.
QString renditionName(const QString &name, const QString &extension, int scale)
{
    // Each arg call fills the lowest marker left, so name must not itself contain something like
    // %2.
    return scale == 1 ? name + u'.' + extension : u"%1@%2x.%3"_s.arg(name).arg(scale).arg(extension);
}

void put16(QByteArray &out, std::uint16_t v)
{
    // Low byte first, as bitmap and icon files require, whatever the byte order of the machine
    // running this.
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, std::uint32_t v)
{
    // Lowest byte first again: 3780, which is 0x0EC4, is written as C4 0E 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xff));
}

int rowBytes(int width, int bitsPerPixel)
{
    // Rounds a row up to whole 32-bit words, as bitmap rows must be. A banner row of 443 pixels at
    // 24 bits is 10632 bits: (10632 + 31) / 32 gives 333 words, or 1332 bytes, 3 of them padding
    // after 1329 bytes of colour.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

void putInfoHeader(QByteArray &out, int width, int height, int bitsPerPixel, std::uint32_t imageSize,
                   int pixelsPerMetre, int coloursUsed)
{
    // The header begins with its own size. The eleven fields that follow from here must total
    // those 40 bytes, since the callers compute their offsets from that number.
    put32(out, 40);
    put32(out, std::uint32_t(width));
    // A positive height announces rows stored from the bottom up, which is why the pixel writers
    // run from the last row to the first. ico4 passes twice the picture's height.
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, std::uint16_t(bitsPerPixel));
    put32(out, 0); // BI_RGB, no compression
    put32(out, imageSize);
    put32(out, std::uint32_t(pixelsPerMetre));
    put32(out, std::uint32_t(pixelsPerMetre));
    // 16 for the palette pictures; 0 for 24-bit ones, which carry no palette.
    put32(out, std::uint32_t(coloursUsed));
    put32(out, 0);
}

void putPalette(QByteArray &out)
{
    // Entries are stored blue, green, red and a zero byte, so Maroon becomes 00 00 80 00. The
    // array's order is what gives the pixel indices their meaning; the 16 entries take 64 bytes.
    for (QRgb c : Vga) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
}

// Bottom-up rows of 4-bit pixels, the left pixel in the high nibble.
void putPixels4(QByteArray &out, const Indexed &picture)
{
    const int stride = rowBytes(picture.width, 4);
    for (int y = picture.height - 1; y >= 0; --y) {
        // Starting from zeros matters twice: the padding bytes stay zero, and the nibbles can be
        // merged in with OR.
        QByteArray row(stride, '\0');
        for (int x = 0; x < picture.width; ++x) {
            // Two pixels share a byte. Indices 8 and 11 in columns 0 and 1 become 0x8B; column 5
            // goes to the low half of byte 2. With an odd width the last low nibble stays 0.
            const int shift = (x % 2 == 0) ? 4 : 0;
            row[x / 2] = char(row[x / 2] | (picture.at(x, y) << shift));
        }
        out.append(row);
    }
}

void putFileHeader(QByteArray &out, std::uint32_t fileSize, std::uint32_t pixelOffset)
{
    // Two letters and three 32-bit numbers make 14 bytes, the 14 that bmp4 and bmp24 count in
    // their offsets.
    out.append("BM", 2);
    put32(out, fileSize);
    put32(out, 0);
    put32(out, pixelOffset);
}

QByteArray bmp4(const Indexed &picture, int scale)
{
    const std::uint32_t imageSize = std::uint32_t(rowBytes(picture.width, 4) * picture.height);
    // File header, info header and 16 palette entries of 4 bytes: the pixels start at byte 118. A
    // 32 x 16 glyph pair has 16 rows of 16 bytes, so its file is 118 + 256 = 374 bytes long.
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    QByteArray out;
    putFileHeader(out, offset + imageSize, offset);
    // The density grows with the scale, so an enlarged rendition keeps the physical size of the
    // plain one: 7560 pixels per metre at scale 2.
    putInfoHeader(out, picture.width, picture.height, 4, imageSize, PixelsPerMetre * scale, 16);
    putPalette(out);
    putPixels4(out, picture);
    return out;
}

QByteArray bmp24(const QImage &image, int scale)
{
    const int stride = rowBytes(image.width(), 24);
    const std::uint32_t imageSize = std::uint32_t(stride * image.height());
    // With no palette the pixels follow the two headers directly, at byte 54. The banner at scale
    // 1 is 54 + 1332 * 189 = 251802 bytes.
    const std::uint32_t offset = 14 + 40;
    QByteArray out;
    putFileHeader(out, offset + imageSize, offset);
    putInfoHeader(out, image.width(), image.height(), 24, imageSize, PixelsPerMetre * scale, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < image.width(); ++x) {
            // Only the three colour channels are written, blue first; any alpha is dropped, so the
            // image should be opaque.
            const QRgb c = image.pixel(x, y);
            row[3 * x] = char(qBlue(c));
            row[3 * x + 1] = char(qGreen(c));
            row[3 * x + 2] = char(qRed(c));
        }
        out.append(row);
    }
    return out;
}

// A one-image icon file: the colour bitmap followed by the AND mask, whose set bits are transparent:
// the pixels of the colour `clear`.
QByteArray ico4(const Indexed &picture, std::uint8_t clear)
{
    const int maskStride = rowBytes(picture.width, 1);
    const std::uint32_t colourSize = std::uint32_t(rowBytes(picture.width, 4) * picture.height);
    const std::uint32_t maskSize = std::uint32_t(maskStride * picture.height);
    // Everything after the directory: info header, palette, colour rows and mask rows. For the 32
    // x 32 icon that is 40 + 64 + 512 + 128 = 744 bytes. The sum must match what is appended
    // below, because readers find the image by it.
    const std::uint32_t imageBytes = 40 + 16 * 4 + colourSize + maskSize;

    QByteArray out;
    put16(out, 0);
    put16(out, 1); // an icon, not a cursor
    put16(out, 1);
    // The directory has a single byte for each dimension, which limits a picture to 256 pixels;
    // 256 itself wraps to 0, the value the icon format uses for it. The sizes written here are 32
    // and 64.
    out.append(char(picture.width));
    out.append(char(picture.height));
    out.append(char(16));
    out.append(char(0));
    put16(out, 1);
    put16(out, 4);
    put32(out, imageBytes);
    // The image starts after the 6-byte directory header and its one 16-byte entry. An icon's
    // bitmap has no "BM" file header, so putInfoHeader comes next without putFileHeader.
    put32(out, 6 + 16);

    // The stored height counts the colour bitmap and the mask together.
    putInfoHeader(out, picture.width, 2 * picture.height, 4, colourSize + maskSize, 0, 16);
    putPalette(out);
    Indexed colours = picture;
    // Masked pixels must be black, index 0: an icon is classically drawn by combining the colours
    // with what the mask leaves of the screen, and any other value would tint the background. The
    // change is made on a copy because the mask loop still needs to find `clear` in the picture.
    std::replace(colours.pixels.begin(), colours.pixels.end(), clear, std::uint8_t(Black));
    putPixels4(out, colours);
    for (int y = picture.height - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < picture.width; ++x) {
            // Eight pixels to a byte, the leftmost in the highest bit: column 10 sets 0x80 >> 2 =
            // 0x20 in byte 1. Rows run bottom-up like the colour rows.
            if (picture.at(x, y) == clear)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

// The icon as an image with an alpha channel, for the 32-pixel size of a desktop icon theme.
QImage iconImage(const Indexed &picture, std::uint8_t clear)
{
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t v = picture.at(x, y);
            // The palette entries come from qRgb, which sets alpha to 255, so a pixel is either
            // fully opaque or fully transparent.
            image.setPixel(x, y, v == clear ? qRgba(0, 0, 0, 0) : Vga[v]);
        }
    }
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    // Encoding goes to memory first, so that PNG files reach the disk through save() like the
    // bitmaps and a failed encoding leaves no file behind.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode an icon as PNG");
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Button glyphs, 16 x 16 each.

Indexed printerCell()
{
    // Olive is the background, so the drawing itself must not use 'y': disabledCell and '.' could
    // not tell the two apart. In the disabled cell the silver body disappears and the red lamp
    // turns grey.
    return fromMap(
        {
            "....KKKKKK......",
            "....KWWWWKK.....",
            "....KWWWWKWK....",
            "....KWWWWKKKK...",
            "....KWKKKKKWK...",
            "....KWWWWWWWK...",
            "....KWKKKKWWK...",
            "..KKKKKKKKKKKK..",
            ".KWSWSWSWSWSWSK.",
            ".KSWSWSWSWSWSWK.",
            ".KSSSSSSSSSSRSK.",
            ".KKKKKKKKKKKKKK.",
            "KSSSSSSSSSSSSSSK",
            "KSSSSSSSSSSSSSSK",
            "KKKKKKKKKKKKKKKK",
            "................",
        },
        Olive);
}

Indexed notepadCell()
{
    // Here Purple is the background, so 'p' is not available to the drawing. In the disabled cell
    // the aqua rules vanish while the grey writing stays as outline.
    return fromMap(
        {
            "...K..K..K..K...",
            "...K..K..K..K...",
            ".KKKKKKKKKKKKKK.",
            ".KWKWWKWWKWWKWK.",
            ".KWWWWWWWWWWWWK.",
            ".KWGGGWGGGGWWWK.",
            ".KAAAAAAAAAAAAK.",
            ".KWWWWWWWWWWWWK.",
            ".KWGGGGWGGGWWWK.",
            ".KAAAAAAAAAAAAK.",
            ".KWWWWWWWWWWWWK.",
            ".KWGGWGGGGWWWWK.",
            ".KAAAAAAAAAAAAK.",
            ".KWWWWWWWWWWWWK.",
            ".KKKKKKKKKKKKKK.",
            "................",
        },
        Purple);
}

// ---------------------------------------------------------------------------------------------
// Drive and folder pictures of the folder controls. Teal is drawn transparent: none of them uses it.

constexpr std::uint8_t ListBackground = Teal;

Indexed floppyPicture()
{
    // The drive pictures are 16 x 11 and the folder pictures further down 16 x 15.
    return fromMap(
        {
            "................",
            "................",
            "..KKKKKKKKKKKKK.",
            ".KWWWWWWWWWWWKK.",
            "KKKKKKKKKKKKKGK.",
            "KSSSSSSSSSSSKGK.",
            "KSKKKKKKKKSSKGK.",
            "KSSSSSSSGGSSKK..",
            "KKKKKKKKKKKKK...",
            "................",
            "................",
        },
        ListBackground);
}

Indexed hardPicture()
{
    // The same casing as the floppy drive, with a lime lamp in place of the slot and its grey
    // mark. A change to the casing's outline belongs in both.
    return fromMap(
        {
            "................",
            "................",
            "..KKKKKKKKKKKKK.",
            ".KWWWWWWWWWWWKK.",
            "KKKKKKKKKKKKKGK.",
            "KSSSSSSSSSSSKGK.",
            "KSSSSSSSSSLSKGK.",
            "KSSSSSSSSSSSKK..",
            "KKKKKKKKKKKKK...",
            "................",
            "................",
        },
        ListBackground);
}

Indexed networkPicture()
{
    // The hard drive moved up one row, which makes room for the cable in the last three rows.
    return fromMap(
        {
            "................",
            "..KKKKKKKKKKKKK.",
            ".KWWWWWWWWWWWKK.",
            "KKKKKKKKKKKKKGK.",
            "KSSSSSSSSSSSKGK.",
            "KSSSSSSSSSLSKGK.",
            "KSSSSSSSSSSSKK..",
            "KKKKKKKKKKKKK...",
            "......K.........",
            "......K.........",
            ".KKKKKKKKKKKKKK.",
        },
        ListBackground);
}

Indexed cdromPicture()
{
    // The disc takes the top rows and is cut off by the casing, which therefore sits lower than in
    // the network picture and keeps the lamp beside its slot.
    return fromMap(
        {
            "...KKKKKKK......",
            ".KKSWWWWSSKK....",
            "KSSWWWKWWSSSK...",
            ".KKSSWWWSSKKKKK.",
            ".KWKKKKKKKWWWKK.",
            "KKKKKKKKKKKKKGK.",
            "KSSSSSSSSSSSKGK.",
            "KSKKKKKKKSLSKGK.",
            "KSSSSSSSSSSSKK..",
            "KKKKKKKKKKKKK...",
            "................",
        },
        ListBackground);
}

Indexed ramPicture()
{
    return fromMap(
        {
            "................",
            "................",
            "KKKKKKKKKKKKKKKK",
            "KggggggggggggggK",
            "KgKKKgKKKgKKKggK",
            "KgKKKgKKKgKKKggK",
            "KggggggggggggggK",
            "KgYgYgYgYgYgYgYK",
            "KKKKKKKKKKKKKKKK",
            "................",
            "................",
        },
        ListBackground);
}

Indexed closedFolderPicture()
{
    // Lit from the upper left: white along the left and top edges, olive along the right and the
    // foot.
    return fromMap(
        {
            "................",
            "................",
            "................",
            "..KKKKK.........",
            ".KWYYYYK........",
            "KKKKKKKKKKKKKK..",
            "KWWWWWWWWWWWWYK.",
            "KWYYYYYYYYYYYyK.",
            "KWYYYYYYYYYYYyK.",
            "KWYYYYYYYYYYYyK.",
            "KWYYYYYYYYYYYyK.",
            "KWYYYYYYYYYYYyK.",
            "KyyyyyyyyyyyyyK.",
            "KKKKKKKKKKKKKKK.",
            "................",
        },
        ListBackground);
}

Indexed openFolderPicture()
{
    return fromMap(
        {
            "................",
            "................",
            "................",
            ".KKKK...........",
            "KWYYWK..........",
            "KWYYYYKKKKKKKKK.",
            "KWyyyyyyyyyyyyK.",
            "KWyyKKKKKKKKKKKK",
            "KWyKYYYYYYYYYYK.",
            "KWKYYYYYYYYYYK..",
            "KKYYYYYYYYYYK...",
            "KKKKKKKKKKKK....",
            "................",
            "................",
            "................",
        },
        ListBackground);
}

Indexed currentFolderPicture()
{
    // From the eighth row down this equals openFolderPicture; only the sheet above the flap
    // differs. Keeping the rows in step stops the folder from shifting when one picture replaces
    // the other.
    return fromMap(
        {
            "................",
            "................",
            "......KKKKKKK...",
            ".KKKK.KWWWWWK...",
            "KWYYWKKWWWWWK...",
            "KWYYYYKWWWWWKKK.",
            "KWyyyyKWWWWWKyK.",
            "KWyyKKKKKKKKKKKK",
            "KWyKYYYYYYYYYYK.",
            "KWKYYYYYYYYYYK..",
            "KKYYYYYYYYYYK...",
            "KKKKKKKKKKKK....",
            "................",
            "................",
            "................",
        },
        ListBackground);
}

// ---------------------------------------------------------------------------------------------
// The application icon. Its '.' pixels are transparent: they go to the icon's mask.

constexpr std::uint8_t IconTransparent = Teal;

// A pixel map this wide would be packed several rows to a line.
// clang-format off
Indexed mainIconPicture()
{
    // 32 x 32. The letter 't' must stay out of the map: ico4 and iconImage recognise transparency
    // by the index alone, so a teal pixel would turn into a hole.
    return fromMap({
        "................KKKKKKKK........",
        "................KWWWWWWKK.......",
        "................KWWWWWWKWK......",
        "................KWWWWWWKKKK.....",
        "................KWKKKKKKKWK.....",
        "................KWWWWWWWWWK.....",
        "................KWKKKKKKWWK.....",
        "..............KKKWKKKKKWWWKKKK..",
        ".............KSSKWWWWWWWWWKSSSK.",
        "............KSSKKKKKKKKKKKKKSSK.",
        "........R...KKKKKKKKKKKKKKKKKKK.",
        "........RR..KSSSSSSSSSSSSSSSSSKK",
        "......RRRRR.KGGGGGGGGGGGGGGGGGKK",
        "....RRRRRRRRKGGGGGGGGGGGGLGRGGKK",
        "...RRRKKRRRKKGGGGGGGGGGGGGGGGGKK",
        "...RRK..RRK.KGGKKKKKKKKKKKKKGGKK",
        "...RRK..RK..KGGGGGGGGGGGGGGGGGKK",
        "...RRK..K...KKKKKKKKKKKKKKKKKKKK",
        "...RRK.......KKKKKKKKKKKKKKKKKKK",
        "...RRK..........................",
        "...RRK..........................",
        "..KKKKKKKKKKKKKKK...............",
        ".KWWWWWWWWWWWWWKK...............",
        "KWWWWWWWWWWWWWKSK...............",
        "KKKKKKKKKKKKKKKSK...............",
        "KYYSSYYSSYYSSYKSKK..............",
        "KYYSSYYSSYYSSYKSKK..............",
        "KSSYYSSYYSSYYSKSKK..............",
        "KSSYYSSYYSSYYSKKKK..............",
        "KKKKKKKKKKKKKKKKK...............",
        ".KKKKKKKKKKKKKKKK...............",
        "................................",
    }, IconTransparent);
}
// clang-format on

// The same motif drawn with vectors, for the larger sizes of a desktop icon theme. Coordinates are
// those of the 32-pixel icon.
QImage vectorIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths are scaled along with the coordinates: at 48 pixels the factor is 1.5 and the 0.9
    // outline becomes 1.35 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    const QPen outline(Qt::black, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // Shadows first, so that everything else stands on them.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    // Ends at (31.4, 19.4) while the printer's body ends at (30.5, 18.0), so a strip of 0.9 on the
    // right and 1.4 below remains visible.
    p.drawRoundedRect(QRectF(13.2, 10.2, 18.2, 9.2), 1.2, 1.2);
    p.drawRoundedRect(QRectF(1.6, 24.4, 15.2, 7.0), 1.0, 1.0);

    // Printer: top face with the sheet coming out of its slot, then the front with its lights.
    QPainterPath top;
    top.moveTo(14.0, 9.5);
    top.lineTo(16.0, 6.5);
    top.lineTo(29.0, 6.5);
    top.lineTo(30.5, 9.5);
    top.closeSubpath();
    QLinearGradient topShade(0, 6.5, 0, 9.5);
    topShade.setColorAt(0, QColor(224, 224, 224));
    topShade.setColorAt(1, QColor(176, 176, 176));
    p.setPen(outline);
    p.setBrush(topShade);
    p.drawPath(top);

    QPainterPath sheet;
    // The path is left open at the foot: the fill closes it, but the pen draws no line there. The
    // slot, drawn afterwards at y = 8.4, covers that edge.
    sheet.moveTo(17.5, 8.2);
    sheet.lineTo(17.5, 0.6);
    sheet.lineTo(24.5, 0.6);
    sheet.lineTo(27.0, 3.1);
    sheet.lineTo(27.0, 8.2);
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(208, 208, 208));
    QPainterPath fold;
    fold.moveTo(24.5, 0.6);
    fold.lineTo(24.5, 3.1);
    fold.lineTo(27.0, 3.1);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(QPen(QColor(40, 40, 40), 0.7, Qt::SolidLine, Qt::RoundCap));
    // The first line of writing stops at 23.0 to stay clear of the folded corner, which begins at
    // 24.5 and reaches down to 3.1; the other two run on to 25.5.
    for (double y : {2.4, 4.0, 5.6})
        p.drawLine(QPointF(19.0, y), QPointF(y < 3 ? 23.0 : 25.5, y));
    p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16.6, 8.4), QPointF(27.9, 8.4));

    QLinearGradient bodyShade(0, 9.5, 0, 18.0);
    // The gradient's ends match the top and bottom of the rectangle drawn with it, 9.5 and 18.0;
    // if the body moves, they have to move too.
    bodyShade.setColorAt(0, QColor(200, 200, 200));
    bodyShade.setColorAt(0.25, QColor(150, 150, 150));
    bodyShade.setColorAt(1, QColor(104, 104, 104));
    p.setPen(outline);
    p.setBrush(bodyShade);
    p.drawRoundedRect(QRectF(12.0, 9.5, 18.5, 8.5), 0.8, 0.8);
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(QPointF(14.0, 15.8), QPointF(28.5, 15.8));
    p.setPen(QPen(Qt::black, 0.35));
    p.setBrush(QColor(0, 255, 0));
    p.drawEllipse(QPointF(24.6, 12.8), 0.8, 0.8);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QPointF(27.2, 12.8), 0.8, 0.8);

    // Tray: a stack of sheets above a chequered front.
    p.setPen(outline);
    p.setBrush(Qt::white);
    QPainterPath stack;
    // The lower edge, from 0.8 to 14.5 at y = 26.5, is exactly the upper edge of the chequered
    // front.
    stack.moveTo(0.8, 26.5);
    stack.lineTo(3.5, 23.0);
    stack.lineTo(15.5, 23.0);
    stack.lineTo(14.5, 26.5);
    stack.closeSubpath();
    p.drawPath(stack);
    p.setPen(QPen(QColor(96, 96, 96), 0.5));
    p.drawLine(QPointF(2.7, 24.2), QPointF(15.2, 24.2));
    p.drawLine(QPointF(1.8, 25.4), QPointF(14.8, 25.4));

    const QRectF front(0.8, 26.5, 13.7, 4.7);
    // Yellow squares on a silver ground: squares that only meet would leave seams see-through.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(front);
    p.setBrush(QColor(255, 255, 0));
    const double cellWidth = front.width() / 8.0;
    const double cellHeight = front.height() / 3.0;
    for (int row = 0; row < 3; ++row) {
        // Rows 0 and 2 start at column 0 and row 1 at column 1, which gives four yellow squares in
        // each row and the chequer between rows.
        for (int col = row % 2; col < 8; col += 2)
            p.drawRect(QRectF(front.left() + col * cellWidth, front.top() + row * cellHeight, cellWidth, cellHeight));
    }
    // Drawn last, without a brush, so that the line lies over the edges of the squares.
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(front);

    // Arrow from the tray up into the printer.
    QPainterPath arrow;
    arrow.moveTo(6.0, 21.5);
    // The second control point has the same y as the end, so the shaft arrives level and meets the
    // head squarely. It ends at x = 9.6, a little inside the head that starts at 9.2, so no gap
    // shows between them.
    arrow.cubicTo(5.5, 14.5, 7.0, 12.5, 9.6, 12.5);
    const QPen shaftShadow(Qt::black, 2.8, Qt::SolidLine, Qt::FlatCap);
    p.setPen(shaftShadow);
    // Wider by 0.8 and shifted by half a unit, the black stroke remains visible as an edge once
    // the red one lies on it.
    p.drawPath(arrow.translated(0.5, 0.5));
    p.setPen(QPen(QColor(255, 0, 0), 2.0, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arrow);
    QPainterPath head;
    head.moveTo(9.2, 9.6);
    head.lineTo(12.6, 12.5);
    head.lineTo(9.2, 15.4);
    head.closeSubpath();
    p.setPen(QPen(Qt::black, 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 0, 0));
    p.drawPath(head);
    // Painting must be finished before the image is handed to the caller.
    p.end();
    return image;
}

// ---------------------------------------------------------------------------------------------
// The banner.

constexpr int BannerWidth = 443;
constexpr int BannerHeight = 189;
// The darkest tone serves as outline, as the far end of the extrusion and as the filling for
// pinholes.
const QColor DarkBlue(0, 34, 68);
const QColor MediumBlue(0, 79, 158);
const QColor PaleYellow(255, 253, 186);
const QColor Salmon(250, 138, 122);

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Returns a at t = 0 and b at t = 1. t is not clamped and has to lie within that range; the
    // banner passes 1/24 to 1.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Bends text laid along a straight baseline (y = 0, y grows downwards) around a circle of the given
// radius centred below the text, so that its middle rises highest.
struct Arch
{
    // The baseline's radius, in the units of the straight text.
    double radius;
    // The x that ends up at the top of the circle.
    double middle;
    double stretch; // letters grow taller by this factor

    QPointF map(QPointF p) const
    {
        // The distance from the middle is taken as arc length, so letters keep their width along
        // the baseline; the middle itself gets angle 0.
        const double angle = (p.x() - middle) / radius;
        // Above the baseline y is negative, so subtracting it moves the point outwards. With
        // radius 100 and stretch 1.65, y = -20 gives r = 133, and at the middle the point (0,
        // -133). Results are relative to the circle's centre, which the gradients in banner() rely
        // on.
        const double r = radius - p.y() * stretch;
        return {r * std::sin(angle), -r * std::cos(angle)};
    }

    // Curves are flattened finely enough for a picture drawn `detail` times larger.
    QPainterPath bend(const QPainterPath &straight, double detail) const
    {
        // The longest piece of a straight edge that may stay straight: 0.5 at detail 1, about 0.17
        // at detail 3.
        const double step = 0.5 / detail;
        const QTransform back = QTransform::fromScale(1.0 / detail, 1.0 / detail);
        QPainterPath out;
        // Carried over so that the holes in letters such as "o" are filled, or left open, as in
        // the source path.
        out.setFillRule(straight.fillRule());
        // Flattening happens in enlarged coordinates, where Qt places more points on a curve;
        // `back` then returns the points to the original size.
        for (const QPolygonF &fine : straight.toSubpathPolygons(QTransform::fromScale(detail, detail))) {
            if (fine.isEmpty())
                continue;
            const QPolygonF poly = back.map(fine);
            out.moveTo(map(poly.first()));
            for (qsizetype i = 1; i < poly.size(); ++i) {
                const QPointF a = poly[i - 1];
                const QPointF b = poly[i];
                // Mapping only the ends of a long stem would leave it straight instead of bent, so
                // edges are cut up first: a length of 1.2 with step 0.5 makes 3 pieces. A
                // zero-length edge still counts as one.
                const int pieces = std::max(1, int(std::ceil(QLineF(a, b).length() / step)));
                for (int k = 1; k <= pieces; ++k)
                    out.lineTo(map(a + (b - a) * (double(k) / pieces)));
            }
            out.closeSubpath();
        }
        return out;
    }
};

struct Letter
{
    // Already fitted, as is the brush's transform; the two must use the same one or the shading
    // slides off the letter.
    QPainterPath face; // in banner pixels
    QBrush shading; // top to foot, along the letter's own upright
};

// White patches enclosed by the lettering that are too small to be a letter's counter would show as
// pinholes once white is transparent; they take the extrusion's colour instead.
void fillPinholes(QImage &image, int smallestCounter)
{
    const int w = image.width();
    const int h = image.height();
    const QRgb white = qRgb(255, 255, 255);
    // Marks every white pixel that has joined a patch, so each belongs to one patch only and the
    // search stays proportional to the image's size.
    std::vector<bool> seen(std::size_t(w * h), false);
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[std::size_t(y0 * w + x0)] || image.pixel(x0, y0) != white)
                continue;
            std::vector<QPoint> patch{{x0, y0}};
            seen[std::size_t(y0 * w + x0)] = true;
            bool touchesBorder = false;
            // The patch doubles as the queue of its own flood fill and grows while it is walked.
            // Hence the index rather than an iterator, and the copy of the point, since push_back
            // may move the elements.
            for (std::size_t i = 0; i < patch.size(); ++i) {
                const QPoint p = patch[i];
                // One pixel on the edge is enough to make the patch outer background, which is
                // kept whatever its size.
                touchesBorder = touchesBorder || p.x() == 0 || p.y() == 0 || p.x() == w - 1 || p.y() == h - 1;
                // Only the four direct neighbours connect; white areas that touch at a corner are
                // separate patches and measured separately.
                for (const QPoint n : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h)
                        continue;
                    const std::size_t k = std::size_t(n.y() * w + n.x());
                    if (!seen[k] && image.pixel(n) == white) {
                        seen[k] = true;
                        patch.push_back(n);
                    }
                }
            }
            // The limit itself is kept: with 48, a patch of 47 pixels is filled and one of 48
            // stays white.
            if (!touchesBorder && int(patch.size()) < smallestCounter) {
                for (const QPoint p : patch)
                    image.setPixel(p, DarkBlue.rgb());
            }
        }
    }
}

// The banner drawn `scale` times larger than its 443 x 189 pixels from the same outline, for
// screens of that density.
QImage banner(const QString &family, int scale)
{
    QFont font(family);
    // Only a working size: the `fit` transform below stretches the result to the banner, so
    // proportions count, not the number.
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    // Hinting would pull the outlines onto a 100-pixel grid, and the distortion would be enlarged
    // with them.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    const QFontMetricsF metrics(font);

    const QString title = u"Norvale"_s;
    constexpr double spacing = 9.0;
    // Seven letters have six gaps, hence 54 units on top of the font's own advance.
    const double width = metrics.horizontalAdvance(title) + spacing * (title.size() - 1);
    // The radius is chosen so that the text's width covers a quarter circle, 45 degrees to either
    // side of the middle. A width of 450 would give a radius of about 286.
    const Arch arch{width / (90.0 * std::numbers::pi / 180.0), width / 2.0, 1.65};

    std::vector<QPainterPath> bent;
    std::vector<double> tops;
    QRectF bounds;
    for (qsizetype i = 0; i < title.size(); ++i) {
        // Measures the preceding letters as one string and adds the gaps passed: the third letter
        // starts at the advance of "No" plus 18.
        const double x = metrics.horizontalAdvance(title.left(i)) + spacing * i;
        QPainterPath glyph;
        glyph.addText(x, 0, font, title.mid(i, 1));
        // Taken before bending, when the highest point is still a plain y; it is negative, being
        // above the baseline.
        tops.push_back(glyph.boundingRect().top());
        bent.push_back(arch.bend(glyph, scale));
        // The union starts from a null rectangle, which united() ignores, so the result encloses
        // exactly the bent letters.
        bounds = bounds.united(bent.back().boundingRect());
    }

    // Room around the lettering for its outline and, down and to the right, its extrusion.
    const QPointF depth(5.0, 9.5);
    // Leaves 434 x 175.5 starting at (2, 2). The faces end at (436, 177.5) and their extrusion at
    // (441, 187), again 2 pixels from the edge.
    const QRectF room(2.0, 2.0, BannerWidth - 4.0 - depth.x(), BannerHeight - 4.0 - depth.y());
    QTransform fit;
    // Points pass through these steps in reverse: the lettering's corner goes to the origin, is
    // scaled, then moved into the room. Width and height are scaled separately, so the lettering
    // fills the room instead of keeping its proportions.
    fit.translate(room.left(), room.top());
    fit.scale(room.width() / bounds.width(), room.height() / bounds.height());
    fit.translate(-bounds.left(), -bounds.top());

    std::vector<Letter> letters;
    for (std::size_t i = 0; i < bent.size(); ++i) {
        // The same formula as r in Arch::map, giving the distance of the letter's highest point
        // from the circle's centre.
        const double top = arch.radius - tops[i] * arch.stretch;
        QRadialGradient gradient(QPointF(0, 0), top);
        // The baseline lies at this fraction of the gradient: with radius 100 and top 215.5 it is
        // 0.46. Everything nearer the centre stays salmon. As the top is each letter's own, low
        // letters also reach the full pale yellow.
        gradient.setColorAt(arch.radius / top, Salmon);
        gradient.setColorAt(1.0, PaleYellow);
        QBrush brush(gradient);
        // The gradient is centred on the circle in unfitted coordinates; without the transform its
        // centre would be the banner's top left corner.
        brush.setTransform(fit);
        letters.push_back({fit.map(bent[i]), brush});
    }

    const int pixelsWide = BannerWidth * scale;
    const int pixelsHigh = BannerHeight * scale;
    QImage art(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates remain those of the 443 x 189 banner; only the painter knows the scale.
    p.scale(scale, scale);

    // The extrusion: copies of each letter from the far end to the near one, darkening with depth.
    constexpr int layers = 24;
    // The first pass has t = 1, the full depth in dark blue; the last is offset by only (0.2, 0.4)
    // and is almost medium blue. Finishing one depth for all letters before the next keeps a
    // letter's far side from covering its neighbour's near side.
    for (int k = layers; k >= 1; --k) {
        const double t = double(k) / layers;
        // Only the farthest copy is outlined, which edges the whole shape; a pen on every layer
        // would hide the change of colour.
        p.setPen(k == layers ? QPen(DarkBlue, 1.6) : QPen(Qt::NoPen));
        p.setBrush(mix(MediumBlue, DarkBlue, t));
        for (const Letter &letter : letters)
            p.drawPath(letter.face.translated(depth * t));
    }
    p.setPen(QPen(DarkBlue, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const Letter &letter : letters) {
        p.setBrush(letter.shading);
        p.drawPath(letter.face);
    }
    // The painter has to let go of the image before its scan lines are read below.
    p.end();

    // White is the transparent colour: a pixel is either the lettering, clearly away from white, or
    // exactly white. Faint antialiasing falls to white; the rest of the edge is blended with a
    // mid-tone rather than white, so it leaves no pale fringe on the window's navy nor a dark one
    // on paper.
    QImage out(pixelsWide, pixelsHigh, QImage::Format_RGB32);
    constexpr int opaqueFrom = 110;
    constexpr int minDistance = 24;
    const QColor edgeGround(112, 120, 150);
    for (int y = 0; y < pixelsHigh; ++y) {
        for (int x = 0; x < pixelsWide; ++x) {
            // Read from the scan line because QImage::pixel would undo the premultiplication that
            // the blending below depends on.
            const QRgb pm = reinterpret_cast<const QRgb *>(art.constScanLine(y))[x];
            // The alpha decides how much ground is added: at 200, red gains 112 * 55 / 255 = 24;
            // at 255 nothing is added.
            const int alpha = qAlpha(pm);
            if (alpha < opaqueFrom) {
                out.setPixel(x, y, qRgb(255, 255, 255));
                continue;
            }
            // Premultiplied: the missing coverage is made up with the ground colour.
            int rgb[3] = {qRed(pm) + edgeGround.red() * (255 - alpha) / 255,
                          qGreen(pm) + edgeGround.green() * (255 - alpha) / 255,
                          qBlue(pm) + edgeGround.blue() * (255 - alpha) / 255};
            // Measured on the darkest channel: pale yellow, with blue at 186, is 69 away from
            // white and passes unchanged.
            const int distance = 255 - std::min({rgb[0], rgb[1], rgb[2]});
            // Stretches the channels' distances from white until the largest is 24. For (250, 250,
            // 245) the distance is 10, and the result is (243, 243, 231), which keeps the tint.
            // The max() guards the division.
            if (distance < minDistance) {
                for (int &v : rgb)
                    v = 255 - (255 - v) * minDistance / std::max(distance, 1);
            }
            out.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    }
    // Runs last, since it looks for exact white. The limit is an area and so grows with the square
    // of the scale: 48, 192 and 432 pixels.
    fillPinholes(out, 48 * scale * scale);
    return out;
}

// ---------------------------------------------------------------------------------------------

double whiteShare(const QImage &image)
{
    qsizetype white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255);
    }
    // A percentage. The comparison includes alpha, so it suits opaque images such as the RGB32
    // banner.
    return 100.0 * double(white) / double(image.width() * image.height());
}

void save(const QDir &dir, const QString &name, const QByteArray &bytes)
{
    QSaveFile file(dir.filePath(name));
    // QSaveFile writes to a temporary file that replaces the target only on commit. If any of the
    // three steps fails, the exception leaves an earlier file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            (u"cannot write "_s + dir.filePath(name) + u": "_s + file.errorString()).toStdString());
}

QString loadFont(const QString &path)
{
    // Needs a running QGuiApplication. The font stays registered after the return, which is what
    // lets banner() find it by the family name alone.
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        throw std::runtime_error((u"cannot load font "_s + path).toStdString());
    return QFontDatabase::applicationFontFamilies(id).constFirst();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: norvale_make_assets OUTPUT-FOLDER\n";
        return 2;
    }
    try {
        const QDir dir(QString::fromLocal8Bit(argv[1]));
        if (!dir.exists())
            throw std::runtime_error((u"no such folder: "_s + dir.path()).toStdString());
        const QString serif = loadFont(u"/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf"_s);

        for (int scale : {1, 2, 3}) {
            const QImage title = banner(serif, scale);
            save(dir, renditionName(u"banner"_s, u"bmp"_s, scale), bmp24(title, scale));
            err << "banner at " << scale << "x: " << whiteShare(title) << "% white\n";
        }

        const Indexed printer = printerCell();
        const Indexed notepad = notepadCell();
        const std::vector<std::pair<QString, Indexed>> pixelArt = {
            {u"printer"_s, sideBySide(printer, disabledCell(printer, Olive))},
            {u"notepad"_s, sideBySide(notepad, disabledCell(notepad, Purple))},
            {u"FLOPPY"_s, floppyPicture()},
            {u"HARD"_s, hardPicture()},
            {u"NETWORK"_s, networkPicture()},
            {u"CDROM"_s, cdromPicture()},
            {u"RAM"_s, ramPicture()},
            {u"OPENFOLDER"_s, openFolderPicture()},
            {u"CURRENTFOLDER"_s, currentFolderPicture()},
            {u"CLOSEDFOLDER"_s, closedFolderPicture()},
        };
        // Pixel art stays pixel art on denser screens: every pixel becomes a square of pixels.
        for (const auto &[name, picture] : pixelArt) {
            for (int scale : {1, 2})
                save(dir, renditionName(name, u"bmp"_s, scale), bmp4(enlarged(picture, scale), scale));
        }

        const Indexed icon = mainIconPicture();
        for (int scale : {1, 2})
            save(dir, renditionName(u"mainicon"_s, u"ico"_s, scale), ico4(enlarged(icon, scale), IconTransparent));
        save(dir, u"icon-32.png"_s, png(iconImage(icon, IconTransparent)));
        // The small sizes of task bars and menus too, drawn for their size instead of shrunk.
        for (int size : {16, 22, 24, 48, 64, 128, 256})
            save(dir, u"icon-%1.png"_s.arg(size), png(vectorIcon(size)));
    } catch (const std::exception &e) {
        err << "norvale_make_assets: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
