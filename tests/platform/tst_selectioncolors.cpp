// SPDX-License-Identifier: MIT
// The selection colours on light and dark grounds: the window's own colours
// where they serve, then the theme's, and computed ones where neither does,
// always with the focused selection standing out and the other one fainter.

#include "platform/core/SelectionColors.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The window's own: white on navy with the keyboard, black on silver without.
const SelectionColors Window{{QColor(0, 0, 128), QColor(255, 255, 255)}, {QColor(192, 192, 192), QColor(0, 0, 0)}};

SelectionColors sameInBoth(QColor ground, QColor text)
{
    return {{ground, text}, {ground, text}};
}

QString described(const SelectionPair &pair)
{
    return u"%1 on %2"_s.arg(pair.text.name(), pair.ground.name());
}

} // namespace

class TestSelectionColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contrastRatios_data();
    void contrastRatios();
    void everyGroundShowsFocus_data();
    void everyGroundShowsFocus();
    void chosenColours_data();
    void chosenColours();
};

void TestSelectionColors::contrastRatios_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
    QTest::newRow("white on black, either order") << QColor(255, 255, 255) << QColor(0, 0, 0) << 21.0;
    QTest::newRow("a colour on itself") << QColor(48, 140, 198) << QColor(48, 140, 198) << 1.0;
    QTest::newRow("the window's yellow on its navy") << QColor(255, 255, 0) << QColor(0, 0, 128) << 14.91;
    QTest::newRow("navy on white") << QColor(0, 0, 128) << QColor(255, 255, 255) << 16.0;
    QTest::newRow("mid grey on white") << QColor(118, 118, 118) << QColor(255, 255, 255) << 4.54;
}

void TestSelectionColors::contrastRatios()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
}

void TestSelectionColors::everyGroundShowsFocus_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<SelectionColors>("theme");
    // The palettes that Qt reads from each desktop's settings.
    QTest::newRow("light") << QColor(255, 255, 255) << sameInBoth(QColor(48, 140, 198), QColor(255, 255, 255));
    QTest::newRow("Adwaita dark") << QColor(36, 36, 36) << sameInBoth(QColor(48, 140, 198), QColor(240, 240, 240));
    QTest::newRow("qt6ct darker") << QColor(61, 61, 61) << sameInBoth(QColor(18, 96, 138), QColor(249, 249, 249));
    QTest::newRow("Breeze Dark") << QColor(27, 30, 32) << sameInBoth(QColor(61, 174, 233), QColor(255, 255, 255));
    // Grounds that neither the window's colours nor the theme's suit.
    QTest::newRow("black ground, navy highlight") << QColor(0, 0, 0) << sameInBoth(QColor(0, 0, 128), QColor(0, 0, 0));
    QTest::newRow("mid grey ground, grey highlight")
        << QColor(128, 128, 128) << sameInBoth(QColor(120, 120, 120), QColor(128, 128, 128));
    QTest::newRow("silver ground, silver highlight")
        << QColor(192, 192, 192) << sameInBoth(QColor(192, 192, 192), QColor(192, 192, 192));
    QTest::newRow("navy ground, navy highlight")
        << QColor(0, 0, 128) << sameInBoth(QColor(0, 0, 128), QColor(255, 255, 255));
    QTest::newRow("white ground, white highlight")
        << QColor(255, 255, 255) << sameInBoth(QColor(255, 255, 255), QColor(255, 255, 255));
    QTest::newRow("half-transparent highlight")
        << QColor(36, 36, 36) << sameInBoth(QColor(48, 140, 198, 128), QColor(240, 240, 240, 128));
}

void TestSelectionColors::everyGroundShowsFocus()
{
    QFETCH(QColor, base);
    QFETCH(SelectionColors, theme);
    const SelectionColors chosen = selectionColors(base, Window, theme);
    const double focused = contrastRatio(chosen.focused.ground, base);
    QVERIFY2(focused >= FocusedSelectionContrast, qPrintable(u"%1:1 on %2"_s.arg(focused).arg(base.name())));
    QVERIFY2(contrastRatio(chosen.focused.text, chosen.focused.ground) >= SelectedTextContrast,
             qPrintable(described(chosen.focused)));
    QVERIFY2(contrastRatio(chosen.other.ground, base) < focused,
             qPrintable(
                 u"%1 against %2 on %3"_s.arg(chosen.other.ground.name(), chosen.focused.ground.name(), base.name())));
    QVERIFY2(contrastRatio(chosen.other.text, chosen.other.ground) >= SelectedTextContrast,
             qPrintable(described(chosen.other)));
    for (const QColor &color : {chosen.focused.ground, chosen.focused.text, chosen.other.ground, chosen.other.text})
        QCOMPARE(color.alpha(), 255);
}

void TestSelectionColors::chosenColours_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<SelectionColors>("theme");
    QTest::addColumn<SelectionColors>("expected");
    QTest::newRow("light: the window's own colours")
        << QColor(255, 255, 255) << sameInBoth(QColor(48, 140, 198), QColor(255, 255, 255)) << Window;
    // Navy does not stand out on Breeze Dark's ground, nor silver fade on it;
    // Breeze's blue does, with black text, as white reads at 2.4:1 on it.
    QTest::newRow("Breeze Dark: the theme's blue, in black")
        << QColor(27, 30, 32)
        << SelectionColors{{QColor(61, 174, 233), QColor(255, 255, 255)}, {QColor(42, 46, 50), QColor(252, 252, 252)}}
        << SelectionColors{{QColor(61, 174, 233), QColor(0, 0, 0)}, {QColor(42, 46, 50), QColor(252, 252, 252)}};
    // qt6ct's blue on its grey is 1.6:1: lightened, in its own hue, until it
    // stands out.
    QTest::newRow("qt6ct darker: the theme's blue lightened")
        << QColor(61, 61, 61) << sameInBoth(QColor(18, 96, 138), QColor(249, 249, 249))
        << SelectionColors{{QColor(27, 143, 205), QColor(0, 0, 0)}, {QColor(18, 96, 138), QColor(249, 249, 249)}};
}

void TestSelectionColors::chosenColours()
{
    QFETCH(QColor, base);
    QFETCH(SelectionColors, theme);
    QFETCH(SelectionColors, expected);
    const SelectionColors chosen = selectionColors(base, Window, theme);
    QVERIFY2(chosen.focused == expected.focused, qPrintable(described(chosen.focused)));
    QVERIFY2(chosen.other == expected.other, qPrintable(described(chosen.other)));
}

QTEST_APPLESS_MAIN(TestSelectionColors)
#include "tst_selectioncolors.moc"
