// SPDX-License-Identifier: MIT
#include "browse/core/NameOrder.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks that NameOrder puts names in the order of a case-insensitive QCollator, and that
// displayName replaces control characters. One test compares every pair of a fixed list of
// difficult names in several locales; another pins single results, so that both sides being wrong
// in the same way would still be noticed. Comparison results are reduced to -1, 0 or 1 first,
// since only their sign has a meaning.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Picked for where quick comparisons go wrong: the empty name, punctuation between the letter
// ranges, "ß" beside "ss", three forms of one letter as in "Ǆ", "ǅ" and "ǆ", and U+FFFD and U+E000
// beside letters stored as surrogate pairs, which sort differently by unit and by code point.
const QStringList TrickyNames{
    QString(), u"a"_s,      u"A"_s,      u"B"_s,   u"b"_s,  u"ab"_s,     u"Ab"_s,      u"a b"_s,     u"a_b"_s, u"a-b"_s,
    u"a.b"_s,  u"a.txt"_s,  u"A.TXT"_s,  u"[x]"_s, u"~x"_s, u"é"_s,      u"É"_s,       u"e"_s,       u"f"_s,   u"z"_s,
    u"Z"_s,    u"ß"_s,      u"ss"_s,     u"SS"_s,  u"Σ"_s,  u"σ"_s,      u"ς"_s,       u"\u212A"_s,  u"k"_s,   u"𐐀"_s,
    u"𐐨"_s,    u"\uFFFD"_s, u"\uE000"_s, u"1"_s,   u"10"_s, u"2"_s,      u"été.txt"_s, u"ETE.txt"_s, u"Ǆ"_s,   u"ǅ"_s,
    u"ǆ"_s,    u"a?b"_s,    u"日本"_s,   u"Ω"_s,   u"ω"_s,  u"\u2126"_s,
};

} // namespace

class TestNameOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order is the collator's with case ignored, in every locale; the C
    // locale has its own quicker comparison, which must agree.
    void agreesWithCollator_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::newRow("C") << u"C"_s;
        QTest::newRow("en_US") << u"en_US"_s;
        QTest::newRow("fr_FR") << u"fr_FR"_s;
        QTest::newRow("de_DE") << u"de_DE"_s;
        QTest::newRow("sv_SE") << u"sv_SE"_s;
    }

    void agreesWithCollator()
    {
        QFETCH(QString, localeName);
        const QLocale locale(localeName);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const NameOrder order(locale);
        for (const QString &a : TrickyNames) {
            // Both loops run over the whole list, so each pair is compared in both directions and
            // each name with itself.
            for (const QString &b : TrickyNames) {
                if (sign(order.compare(a, b)) != sign(collator.compare(a, b)))
                    QFAIL(qPrintable(u"\"%1\" and \"%2\" compare differently"_s.arg(a, b)));
            }
        }
    }

    void order_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");

        QTest::newRow("C: case ignored") << u"C"_s << u"a.txt"_s << u"A.TXT"_s << 0;
        // By plain character codes "B" (0x42) would come before "a" (0x61); with case ignored it
        // comes after.
        QTest::newRow("C: capital after small") << u"C"_s << u"B"_s << u"a"_s << 1;
        // The C locale goes by character values, so "é" follows "z". The en_US row with the same
        // two names expects the opposite.
        QTest::newRow("C: accents after z") << u"C"_s << u"été"_s << u"zèbre"_s << 1;
        QTest::newRow("C: accented case ignored") << u"C"_s << u"ÉTÉ"_s << u"été"_s << 0;
        QTest::newRow("C: shorter first") << u"C"_s << u"abc"_s << u"ABCD"_s << -1;
        QTest::newRow("en_US: case ignored") << u"en_US"_s << u"a.txt"_s << u"A.TXT"_s << 0;
        QTest::newRow("en_US: accents among letters") << u"en_US"_s << u"été"_s << u"zèbre"_s << -1;
        // The accent counts only as a small difference after the letters, yet it must not give 0.
        QTest::newRow("en_US: accent after plain") << u"en_US"_s << u"été"_s << u"ete"_s << 1;
        QTest::newRow("sv_SE: å after z") << u"sv_SE"_s << u"åsa"_s << u"zeta"_s << 1;
    }

    void order()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(sign(NameOrder(QLocale(localeName)).compare(a, b)), expected);
    }

    void displayNameCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << u"notes.txt"_s << u"notes.txt"_s;
        QTest::newRow("newline") << u"two\nlines"_s << u"two?lines"_s;
        QTest::newRow("tab and carriage return") << u"\ta\r"_s << u"?a?"_s;
        // The hex escape ends at "[", which is not a hex digit. Only the escape character and 0x7f
        // are replaced, and the printable rest of the sequence stays.
        QTest::newRow("escape and delete") << u"\x1b[0m\x7f"_s << u"?[0m?"_s;
        QTest::newRow("accents and symbols") << u"été ~ & ©"_s << u"été ~ & ©"_s;
        // U+0085 is a control character beyond ASCII; it is left as it is, unlike those below 0x20
        // and 0x7f.
        QTest::newRow("next line stays") << u"a\u0085b"_s << u"a\u0085b"_s;
    }

    void displayNameCases()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(displayName(name), shown);
    }
};

QTEST_GUILESS_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
