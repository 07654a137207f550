// SPDX-License-Identifier: MIT
#include "browse/core/FileMask.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the splitting of a mask at its semicolons and the matching of one name against one
// pattern, each from a table of rows. Qt Test runs a checking slot once for every row added by the
// slot of the same name ending in _data, so a new case is only a new row. The rows share no state,
// and the two functions are tested apart: no row matches a name against a whole mask.
class TestFileMask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void patterns_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("patterns");

        QTest::newRow("one") << u"*.*"_s << QStringList{u"*.*"_s};
        QTest::newRow("two") << u"*.txt;*.*"_s << QStringList{u"*.txt"_s, u"*.*"_s};
        // The empty piece after the last separator is kept. As a pattern it does not match "a" in
        // the matching table.
        QTest::newRow("ending in ;") << u"*.txt;"_s << QStringList{u"*.txt"_s, QString()};
        // A mask with n separators gives n + 1 patterns, so the empty mask gives one empty
        // pattern, not an empty list.
        QTest::newRow("empty") << QString() << QStringList{QString()};
        QTest::newRow("blanks kept") << u" *.c ; *.h"_s << QStringList{u" *.c "_s, u" *.h"_s};
        QTest::newRow("only separators") << u";;"_s << QStringList{QString(), QString(), QString()};
    }

    void patterns()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, patterns);
        QCOMPARE(maskPatterns(mask), patterns);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");

        QTest::newRow("*.* with a dot") << u"*.*"_s << u"a.b"_s << true;
        // Here the dot may be missing, which is not so for "*." and "*.*.*" below.
        QTest::newRow("*.* without a dot") << u"*.*"_s << u"README"_s << true;
        QTest::newRow("* anything") << u"*"_s << u"x y.z"_s << true;
        QTest::newRow("** as *") << u"**"_s << u"abc"_s << true;
        QTest::newRow("extension") << u"*.txt"_s << u"notes.txt"_s << true;
        QTest::newRow("extension, other case") << u"*.txt"_s << u"NOTES.TXT"_s << true;
        QTest::newRow("extension must end the name") << u"*.txt"_s << u"notes.txt.bak"_s << false;
        QTest::newRow("star takes nothing") << u"*.txt"_s << u".txt"_s << true;
        QTest::newRow("dot is literal") << u"a.txt"_s << u"aXtxt"_s << false;
        QTest::newRow("*. needs the dot") << u"*."_s << u"abc"_s << false;
        QTest::newRow("*. ends in a dot") << u"*."_s << u"abc."_s << true;
        QTest::newRow("*.*.* needs two dots") << u"*.*.*"_s << u"a.b"_s << false;
        QTest::newRow("? one") << u"a?c"_s << u"abc"_s << true;
        QTest::newRow("? not none") << u"a?c"_s << u"ac"_s << false;
        QTest::newRow("? not two") << u"a?c"_s << u"abbc"_s << false;
        QTest::newRow("?? before extension") << u"??.txt"_s << u"ab.txt"_s << true;
        QTest::newRow("?? too short") << u"??.txt"_s << u"a.txt"_s << false;
        QTest::newRow("stars go back") << u"*ab"_s << u"aab"_s << true;
        // The second star first stops at the "ab" after "x", which leaves "ab" over at the end of
        // the name. It has to go back and take "xab" for the last "ab" to end the name.
        QTest::newRow("stars go back twice") << u"*ab*ab"_s << u"abxabab"_s << true;
        QTest::newRow("stars keep order") << u"*a*b*"_s << u"xbya"_s << false;
        QTest::newRow("no wildcard, same") << u"Makefile"_s << u"makefile"_s << true;
        QTest::newRow("no wildcard, longer name") << u"Makefile"_s << u"Makefile.am"_s << false;
        // The star of the pattern must stay a wildcard even when the name has a star at that
        // place: paired off as equal characters, they would leave "a" against "ba".
        QTest::newRow("star in the name") << u"*a"_s << u"*ba"_s << true;
        QTest::newRow("question mark in the name") << u"?"_s << u"?"_s << true;
        QTest::newRow("brackets are literal") << u"a[b]*"_s << u"a[b]c"_s << true;
        QTest::newRow("brackets are no class") << u"a[bc]"_s << u"ab"_s << false;
        QTest::newRow("leading blank kept") << u" *.txt"_s << u"a.txt"_s << false;
        QTest::newRow("leading blank matches") << u" *.txt"_s << u" a.txt"_s << true;
        QTest::newRow("trailing blank kept") << u"*.txt "_s << u"a.txt"_s << false;
        QTest::newRow("empty pattern") << QString() << u"a"_s << false;
        QTest::newRow("folder in pattern") << u"sub/*"_s << u"x"_s << false;
        QTest::newRow("slash alone") << u"*/*"_s << u"a"_s << false;
        QTest::newRow("accented capital") << u"É*"_s << u"école"_s << true;
        QTest::newRow("sigma forms") << u"ς*"_s << u"Σx"_s << true;
        QTest::newRow("titlecase digraph") << u"*ǅ"_s << u"xǆ"_s << true;
        QTest::newRow("Kelvin sign") << u"\u212A*"_s << u"kilo"_s << true;
        // Folding maps one character to one, so "ß" never becomes "ss".
        QTest::newRow("simple folding only") << u"straße"_s << u"STRASSE"_s << false;
        // This letter is two UTF-16 units in a QString, and the question mark must take both.
        QTest::newRow("? is one character beyond 16 bits") << u"?"_s << u"𐐀"_s << true;
        QTest::newRow("?? is not") << u"??"_s << u"𐐀"_s << false;
        QTest::newRow("case beyond 16 bits") << u"𐐨*"_s << u"𐐀x"_s << true;
    }

    void matching()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        // The name comes first here, though the pattern is the first column; both are QString, so
        // a swap would still compile.
        QCOMPARE(matchesPattern(name, pattern), matches);
    }
};

QTEST_GUILESS_MAIN(TestFileMask)
#include "tst_filemask.moc"
