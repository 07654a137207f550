// SPDX-License-Identifier: MIT
// File names as text and back: every byte string comes back as itself.

#include "platform/core/FileNames.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFileNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("visible");

        QTest::newRow("ascii") << QByteArray("notes.txt") << u"notes.txt"_s;
        QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9") << u"été"_s;
        QTest::newRow("outside the basic plane") << QByteArray("\xf0\x9f\x98\x80") << u"😀"_s;
        QTest::newRow("latin-1") << QByteArray("\xe9t\xe9") << u"\uFFFDt\uFFFD"_s;
        QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x82") << u"a\uFFFD\uFFFD"_s;
        QTest::newRow("lone continuation byte") << QByteArray("\x80z") << u"\uFFFDz"_s;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << u"\uFFFD\uFFFD"_s;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << u"\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
        QTest::newRow("valid right after an invalid byte") << QByteArray("\xff\xc3\xa9") << u"\uFFFDé"_s;
        QTest::newRow("pair next to a byte") << QByteArray("\xf0\x9f\x98\x80\xff") << u"😀\uFFFD"_s;
    }

    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, visible);
        const QString text = decodeFileName(bytes);
        QCOMPARE(visibleText(text), visible);
        QCOMPARE(encodeFileName(text), bytes);
        // Valid UTF-8 decodes as Qt decodes it.
        if (!visible.contains(QChar::ReplacementCharacter))
            QCOMPARE(text, QString::fromUtf8(bytes));
    }

    // Names that differ in bytes differ as texts, and each comes back.
    void everyByteStringComesBack()
    {
        QRandomGenerator random(12);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes(int(random.bounded(1, 12)), Qt::Uninitialized);
            for (char &byte : bytes) {
                // Mostly the bytes of multi-byte sequences, so that valid and
                // broken ones meet.
                byte = char(random.bounded(8) == 0 ? random.bounded(0x20, 0x80) : random.bounded(0x80, 0x100));
            }
            const QString text = decodeFileName(bytes);
            if (encodeFileName(text) != bytes)
                QFAIL(bytes.toHex().constData());
            if (decodeFileName(encodeFileName(text)) != text)
                QFAIL(bytes.toHex().constData());
        }
        QVERIFY(decodeFileName("f\xe8") != decodeFileName("f\xe9"));
    }

    // Text that no name decodes to still gives bytes: a lone surrogate that
    // stands for no byte becomes U+FFFD.
    void strayUnits()
    {
        QCOMPARE(encodeFileName(u"a\xD800"_s), QByteArray("a\xef\xbf\xbd"));
        QCOMPARE(encodeFileName(QString(QChar(0xDC7F))), QByteArray("\xef\xbf\xbd"));
        QVERIFY(!isUndecodedByte(u"\U0001F600"_s, 1));
    }
};

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
