// SPDX-License-Identifier: MIT
// Pictures drawn from renditions: what one copy drew and another draws again is
// the picture drawn afresh, whatever was drawn in between.

#include "platform/Renditions.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Drawing
{
    double density;
    QSize size;
    QRect area;
    bool transparent;
};

// Pictures of 8 × 6 layout pixels, with a rendition for 2 device pixels per layout pixel.
const Drawing drawings[] = {
    {1, {8, 6}, {}, true},           {1, {16, 12}, {}, true},         {1, {8, 6}, {}, false},
    {1, {4, 6}, {0, 0, 4, 6}, true}, {1, {4, 6}, {4, 0, 4, 6}, true}, {2, {16, 12}, {}, true},
};

// A picture whose lower-left colour, white, comes back elsewhere; every pixel differs from its
// neighbours, so a wrong part, size or rendition shows.
QImage picture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 3 == 0 ? 0xffffffu : qRgb(20 * x + seed, 30 * y, 7 * (x ^ y) + seed));
    }
    image.setPixel(0, size.height() - 1, 0xffffffu);
    return image;
}

// Writes a picture as a binary portable pixmap, by hand, as Qt's writer would
// load the image plug-ins.
bool writePixmap(const QString &path, const QImage &image)
{
    QByteArray bytes =
        "P6\n" + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + "\n255\n";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            bytes += char(qRed(pixel));
            bytes += char(qGreen(pixel));
            bytes += char(qBlue(pixel));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The image plug-ins this process has loaded, from its memory map.
QStringList loadedImagePlugins()
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return {u"(no memory map)"_s};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0 && !plugins.contains(QString::fromLocal8Bit(line.mid(at))))
            plugins << QString::fromLocal8Bit(line.mid(at));
    }
    return plugins;
}

QImage drawn(const Renditions &renditions, const Drawing &drawing)
{
    return renditions.drawn(drawing.density, drawing.size, drawing.area, drawing.transparent);
}

} // namespace

class TestRenditions : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QString path;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // Runs first, as saving a picture with Qt loads every image plug-in:
        // a picture in a format Qt reads itself, with its rendition, is read
        // without loading a single one, however many are installed.
        const QString pixmap = folder.filePath(u"picture.ppm"_s);
        QVERIFY(writePixmap(pixmap, picture({8, 6}, 0)));
        QVERIFY(writePixmap(folder.filePath(u"picture@2x.ppm"_s), picture({16, 12}, 100)));
        const Renditions fromPixmap = Renditions::fromFile(pixmap);
        QCOMPARE(fromPixmap.picture().pixel(1, 0), picture({8, 6}, 0).pixel(1, 0));
        QCOMPARE(fromPixmap.drawn(2, {16, 12}).pixel(1, 0), picture({16, 12}, 100).pixel(1, 0));
        QCOMPARE(loadedImagePlugins(), QStringList());
        path = folder.filePath(u"picture.png"_s);
        QVERIFY(picture({8, 6}, 0).save(path));
        QVERIFY(picture({16, 12}, 100).save(folder.filePath(u"picture@2x.png"_s)));
    }

    // A picture whose suffix names another format is still read, by its content.
    void mislabelledPictureIsRead()
    {
        const QString mislabelled = folder.filePath(u"pixmap.bmp"_s);
        QVERIFY(writePixmap(mislabelled, picture({8, 6}, 0)));
        const Renditions read = Renditions::fromFile(mislabelled);
        QVERIFY(!read.isNull());
        QCOMPARE(read.picture().pixel(1, 0), picture({8, 6}, 0).pixel(1, 0));
    }

    void drawnAgainAsAfresh_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("crowded");
        QTest::addColumn<int>("drawing");
        QTest::newRow("the same again") << 0 << false << 0;
        QTest::newRow("another size") << 0 << false << 1;
        QTest::newRow("without transparency") << 0 << false << 2;
        QTest::newRow("another part") << 3 << false << 4;
        QTest::newRow("another density, same size") << 1 << false << 5;
        QTest::newRow("after many other sizes") << 0 << true << 0;
    }

    void drawnAgainAsAfresh()
    {
        QFETCH(int, before);
        QFETCH(bool, crowded);
        QFETCH(int, drawing);
        const Renditions first = Renditions::fromFile(path);
        QVERIFY(!first.isNull());
        const Renditions copy = first;
        QVERIFY(!drawn(first, drawings[before]).isNull());
        for (int width = 9; crowded && width < 40; ++width)
            QVERIFY(!first.drawn(1, {width, 6}).isNull());

        const QImage again = drawn(copy, drawings[drawing]);
        QCOMPARE(again, drawn(Renditions::fromFile(path), drawings[drawing]));
        QCOMPARE(again.size(), drawings[drawing].size);
        QCOMPARE(again.devicePixelRatio(), 1.0);
    }
};

QTEST_MAIN(TestRenditions)
#include "tst_renditions.moc"
