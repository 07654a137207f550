// SPDX-License-Identifier: MIT
// A caption as drawn and read out, its accelerator marks taken out.

#include "platform/core/CaptionText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds captions from a table through shownCaption() and compares the text that comes back: a
// single & is dropped, a doubled one leaves one &. Qt Test calls shown_data() first, then shown()
// once per row.
class TestCaptionText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shown_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"Répertoire:"_s << u"Répertoire:"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("accelerator") << u"/home/R&D"_s << u"/home/RD"_s;
        QTest::newRow("doubled") << u"R&&D"_s << u"R&D"_s;
        // From the left, the first two marks leave one & and the third is dropped.
        QTest::newRow("doubled, then accelerator") << u"a&&&b"_s << u"a&b"_s;
        QTest::newRow("mark at the end") << u"abc&"_s << u"abc"_s;
        QTest::newRow("marked blank") << u"a& b"_s << u"a b"_s;
    }

    void shown()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QCOMPARE(shownCaption(caption), shown);
    }
};

QTEST_GUILESS_MAIN(TestCaptionText)
#include "tst_captiontext.moc"
