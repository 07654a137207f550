// SPDX-License-Identifier: MIT
// The turn of a printed page on its paper, from a destination's options, and
// the paper's unprintable margins as the turned page sees them.
#include "platform/core/PageTurn.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PageTurn)

class TestPageTurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void turnFromOptions_data()
    {
        QTest::addColumn<QString>("orientationRequested");
        QTest::addColumn<QString>("landscape");
        QTest::addColumn<PageTurn>("turn");

        QTest::newRow("no option") << QString() << QString() << PageTurn::Portrait;
        QTest::newRow("portrait") << u"3"_s << QString() << PageTurn::Portrait;
        QTest::newRow("landscape") << u"4"_s << QString() << PageTurn::Landscape;
        QTest::newRow("reverse landscape") << u"5"_s << QString() << PageTurn::ReverseLandscape;
        QTest::newRow("reverse portrait") << u"6"_s << QString() << PageTurn::ReversePortrait;
        QTest::newRow("none (7): upright") << u"7"_s << QString() << PageTurn::Portrait;
        QTest::newRow("not a number: upright") << u"sideways"_s << QString() << PageTurn::Portrait;
        QTest::newRow("orientation before landscape") << u"3"_s << u"true"_s << PageTurn::Portrait;
        QTest::newRow("landscape without a value") << QString() << u""_s << PageTurn::Landscape;
        QTest::newRow("landscape=true") << QString() << u"true"_s << PageTurn::Landscape;
        QTest::newRow("landscape=Yes") << QString() << u"Yes"_s << PageTurn::Landscape;
        QTest::newRow("landscape=on") << QString() << u"on"_s << PageTurn::Landscape;
        QTest::newRow("landscape=false") << QString() << u"false"_s << PageTurn::Portrait;
        QTest::newRow("landscape=no") << QString() << u"no"_s << PageTurn::Portrait;
    }

    void turnFromOptions()
    {
        QFETCH(QString, orientationRequested);
        QFETCH(QString, landscape);
        QFETCH(PageTurn, turn);
        QCOMPARE(pageTurn(orientationRequested, landscape), turn);
    }

    void marginsOfTurnedPage_data()
    {
        QTest::addColumn<PageTurn>("turn");
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<QMarginsF>("margins");

        // The paper's margins: left 1, top 2, right 3, bottom 4.
        QTest::newRow("portrait") << PageTurn::Portrait << QPageLayout::Portrait << QMarginsF(1, 2, 3, 4);
        // Top along the paper's left edge: the page's left is the paper's bottom.
        QTest::newRow("landscape") << PageTurn::Landscape << QPageLayout::Landscape << QMarginsF(4, 1, 2, 3);
        // Top along the paper's right edge: the page's left is the paper's top.
        QTest::newRow("reverse landscape")
            << PageTurn::ReverseLandscape << QPageLayout::Landscape << QMarginsF(2, 3, 4, 1);
        QTest::newRow("reverse portrait")
            << PageTurn::ReversePortrait << QPageLayout::Portrait << QMarginsF(3, 4, 1, 2);
    }

    void marginsOfTurnedPage()
    {
        QFETCH(PageTurn, turn);
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(QMarginsF, margins);
        QCOMPARE(turnedMargins(QMarginsF(1, 2, 3, 4), turn), margins);
        QCOMPARE(pageOrientation(turn), orientation);
    }
};

QTEST_GUILESS_MAIN(TestPageTurn)
#include "tst_pageturn.moc"
