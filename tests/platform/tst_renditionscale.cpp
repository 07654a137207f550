// SPDX-License-Identifier: MIT
// Which rendition of a picture a screen of a given density draws from.

#include "platform/core/RenditionScale.h"

#include <QTest>

// Checks renditionScale() against a table: choice() runs once for each row of choice_data(),
// passing the row's scales and density and comparing the result with the scale expected.
class TestRenditionScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QList<int>>("scales");
        // Densities below are written 1.0, not 1, as QTest rejects a value whose type is not its
        // column's.
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("scale");

        const QList<int> banner{1, 2, 3};
        const QList<int> pixelArt{1, 2};
        QTest::newRow("96 dpi") << banner << 1.0 << 1;
        QTest::newRow("made for 2x") << banner << 2.0 << 2;
        QTest::newRow("made for 3x") << banner << 3.0 << 3;
        QTest::newRow("1.25x shrinks the 2x one") << banner << 1.25 << 2;
        QTest::newRow("1.5x shrinks the 2x one") << banner << 1.5 << 2;
        QTest::newRow("2.5x shrinks the 3x one") << banner << 2.5 << 3;
        // Slightly above 2, so a plain search for the first scale not below the density would give
        // 3.
        QTest::newRow("ratio with rounding noise") << banner << 2.0000001 << 2;
        QTest::newRow("denser than any: the largest") << banner << 3.5 << 3;
        // No scale reaches 4. Enlarging 3 would take a factor of 4/3, while 2 and 1 both divide 4
        // evenly; the larger of those is expected.
        QTest::newRow("4x: 2x pixels doubled") << banner << 4.0 << 2;
        QTest::newRow("pixel art at 3x: 1x pixels tripled") << pixelArt << 3.0 << 1;
        QTest::newRow("pixel art at 4x: 2x pixels doubled") << pixelArt << 4.0 << 2;
        // Neither 2.5 / 1 nor 2.5 / 2 is whole, so the largest scale is expected.
        QTest::newRow("pixel art at 2.5x: the largest") << pixelArt << 2.5 << 2;
        QTest::newRow("no rendition") << QList<int>{1} << 2.0 << 1;
        QTest::newRow("less dense than 96 dpi") << banner << 0.75 << 1;
    }

    void choice()
    {
        QFETCH(QList<int>, scales);
        QFETCH(double, density);
        QFETCH(int, scale);
        QCOMPARE(renditionScale(scales, density), scale);
    }
};

QTEST_GUILESS_MAIN(TestRenditionScale)
#include "tst_renditionscale.moc"
