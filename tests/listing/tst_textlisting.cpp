// SPDX-License-Identifier: MIT
#include "listing/core/TextListing.h"
#include "platform/core/MemoText.h"

#include "platform/core/FileNames.h"

#include <QTest>

#include <iconv.h>

using namespace Qt::StringLiterals;

namespace {

// The listing as the text-listing button builds it.
QString buildListing(const QString &folderText, const QStringList &names)
{
    // An earlier listing goes in first, so each test that uses this helper also checks that
    // setText drops every old line: workedExample expects the bytes to start with the header.
    MemoText memo;
    memo.setText(u"Memo1"_s);
    memo.addLine(u"listing of an earlier click"_s);

    memo.setText(listingHeader(folderText));
    // A line holding one space separates header and names; it is there even when the list is
    // empty.
    memo.addLine(u" "_s);
    for (const QString &name : names)
        memo.addLine(name);
    return memo.text();
}

// glibc's own Windows-1252 table: an empty result when a character has no byte there.
QByteArray iconvWindows1252(const QString &text)
{
    // The target encoding comes first, the source second.
    iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = text.toUtf8();
    // A character takes at least one byte in UTF-8 and exactly one in Windows-1252, so the output
    // cannot outgrow this buffer. The extra byte keeps it non-empty for empty text.
    QByteArray out(in.size() * 2 + 1, '\0');
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // iconv advances both pointers and counts both remaining sizes down; the call fails at the
    // first character it cannot convert.
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so the failing path releases the descriptor too.
    iconv_close(cd);
    if (result == size_t(-1))
        return {};
    // outLeft is now the unused part. For "é", 2 bytes in give a buffer of 5; one byte is written,
    // outLeft is 4, and 1 byte is kept.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data is not a test: it
// fills the rows for the slot it is named after, which then runs once per row.
class TestTextListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExample();
    void fixedPartsOfHeader();
    void emptyList();
    void emptyFolderText();
    void encoding_data();
    void encoding();
    void everyCharacterAgreesWithIconv();
    void undecodableBytesWrittenAsThemselves_data();
    void undecodableBytesWrittenAsThemselves();
    void wideLinesStayOneLine();
    void manyNames();
};

void TestTextListing::workedExample()
{
    const QByteArray bytes = listingBytes(buildListing(u"C:\\Docs"_s, {u"a.txt"_s, u"b.txt"_s}));

    const QByteArray header = QByteArrayLiteral("Liste des fichiers du r\xE9pertoire C:\\Docs \xE9tablie par Norvale");
    // 33 bytes before the folder, 7 for the folder and 20 after it; "é" counts as one byte here.
    QCOMPARE(header.size(), 60);
    QCOMPARE(bytes, header + QByteArrayLiteral("\r\n \r\na.txt\r\nb.txt"));
    // 60 for the header, then 2 + 1 + 2 for the line of one space and its line ends, 5 + 2 + 5 for
    // the names. Nothing follows the last name.
    QCOMPARE(bytes.size(), 77);
    QCOMPARE(bytes.back(), 't');
}

void TestTextListing::fixedPartsOfHeader()
{
    // The bar occurs in neither fixed part, so its position marks where the folder text begins and
    // ends.
    const QByteArray bytes = listingBytes(listingHeader(u"|"_s));
    const qsizetype bar = bytes.indexOf('|');
    QCOMPARE(bytes.left(bar), QByteArrayLiteral("Liste des fichiers du r\xE9pertoire "));
    QCOMPARE(bar, 33);
    QCOMPARE(bytes.mid(bar + 1), QByteArrayLiteral(" \xE9tablie par Norvale"));
    QCOMPARE(bytes.size() - bar - 1, 20);
}

void TestTextListing::emptyList()
{
    const QByteArray header = listingBytes(listingHeader(u"/home/anne"_s));
    const QByteArray bytes = listingBytes(buildListing(u"/home/anne"_s, {}));
    QCOMPARE(bytes, header + QByteArrayLiteral("\r\n "));
    // CR, LF and the space: without names, no line end follows the space.
    QCOMPARE(bytes.size(), header.size() + 3);
}

void TestTextListing::emptyFolderText()
{
    // The two spaces in a row are the end of the first fixed part and the start of the second,
    // with nothing between them.
    QCOMPARE(buildListing(QString(), {u"a"_s}), u"Liste des fichiers du répertoire  établie par Norvale\r\n \r\na"_s);
}

void TestTextListing::encoding_data()
{
    QTest::addColumn<QString>("name");
    // Whether the whole listing fits Windows-1252: a single character without a byte there turns
    // all of it to UTF-8.
    QTest::addColumn<bool>("windows1252");

    QTest::newRow("ascii") << u"notes.txt"_s << true;
    QTest::newRow("latin-1 letter") << u"café.txt"_s << true;
    QTest::newRow("last latin-1 letter") << u"ÿ.txt"_s << true;
    QTest::newRow("euro sign, 0x80") << u"€.txt"_s << true;
    QTest::newRow("ligature oe, 0x8C") << u"œuvre.txt"_s << true;
    QTest::newRow("typographic quote, 0x92") << u"l’été.txt"_s << true;
    QTest::newRow("polish l") << u"łódź.txt"_s << false;
    QTest::newRow("japanese") << u"日本.txt"_s << false;
    QTest::newRow("outside the basic plane") << u"😀.txt"_s << false;
    // U+0081 lies in the range 0x80 to 0x9F, where Windows-1252 leaves a few bytes unassigned,
    // 0x81 among them.
    QTest::newRow("C1 control with no byte") << u"a\u0081b"_s << false;
}

void TestTextListing::encoding()
{
    QFETCH(QString, name);
    QFETCH(bool, windows1252);

    const QString text = buildListing(u"/tmp/été"_s, {u"plain.txt"_s, name});
    const QByteArray bytes = listingBytes(text);
    if (windows1252) {
        QCOMPARE(bytes, iconvWindows1252(text));
        // Offset 23 is the "é" of "répertoire", after 23 ASCII characters. In UTF-8 it fills
        // offsets 23 and 24, which shows that one name also decides how the header is written.
        QCOMPARE(bytes.at(23), '\xE9');
    } else {
        QCOMPARE(bytes, text.toUtf8());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(23, 2), QByteArrayLiteral("\xC3\xA9"));
    }
}

void TestTextListing::everyCharacterAgreesWithIconv()
{
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        // Surrogates are halves of a UTF-16 pair, not characters of their own.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text = QString::fromUcs4(&c, 1);
        const QByteArray windows1252 = iconvWindows1252(text);
        // The loop starts at 1 and each text holds one character, so an empty result cannot stand
        // for an empty text.
        const QByteArray expected = windows1252.isEmpty() ? text.toUtf8() : windows1252;
        if (listingBytes(text) != expected)
            QFAIL(qPrintable(u"U+%1"_s.arg(uint(c), 4, 16, QLatin1Char('0'))));
    }
}

// Names and folders whose bytes are not UTF-8 (a Latin-1 "é" is 0xE9 alone):
// each such byte is written as itself, and the rest of the text alone
// chooses between Windows-1252 and UTF-8.
void TestTextListing::undecodableBytesWrittenAsThemselves_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("otherName");
    // The second name as it must appear in the listing: re-encoded, unlike the folder and first
    // name, which must come back byte for byte.
    QTest::addColumn<QByteArray>("otherWritten");
    QTest::addColumn<bool>("windows1252");

    QTest::newRow("latin-1 name, the rest Windows-1252") << QByteArray("/tmp/docs") << QByteArray("\xe9t\xe9.txt")
                                                         << QByteArray("caf\xc3\xa9") << QByteArray("caf\xe9") << true;
    QTest::newRow("latin-1 folder") << QByteArray("/tmp/\xe9t\xe9") << QByteArray("a") << QByteArray("b")
                                    << QByteArray("b") << true;
    // Replacing undecodable bytes with one common character would make these two names equal.
    QTest::newRow("names differing only in such bytes")
        << QByteArray("/tmp") << QByteArray("f\xe8") << QByteArray("f\xe9") << QByteArray("f\xe9") << true;
    // 0xC3 announces a second byte that never comes; 0xE2 0x82 are the first two of the three
    // bytes of "€".
    QTest::newRow("cut UTF-8 sequences") << QByteArray("/tmp") << QByteArray("\xc3") << QByteArray("\xe2\x82")
                                         << QByteArray("\xe2\x82") << true;
    // These three bytes would encode U+DCE9, a lone surrogate, which UTF-8 does not allow.
    QTest::newRow("an encoded surrogate")
        << QByteArray("/tmp") << QByteArray("\xed\xb3\xa9") << QByteArray("x") << QByteArray("x") << true;
    // The second name is "日本", so the listing is UTF-8, yet the 0xE9 bytes of the first name stay
    // single.
    QTest::newRow("the rest needs UTF-8")
        << QByteArray("/tmp") << QByteArray("\xe9t\xe9") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac")
        << QByteArray("\xe6\x97\xa5\xe6\x9c\xac") << false;
    QTest::newRow("outside the basic plane beside such a byte")
        << QByteArray("/tmp") << QByteArray("\xf0\x9f\x98\x80\xff") << QByteArray("z") << QByteArray("z") << false;
}

void TestTextListing::undecodableBytesWrittenAsThemselves()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, otherName);
    QFETCH(QByteArray, otherWritten);
    QFETCH(bool, windows1252);

    const QString text = buildListing(decodeFileName(folder), {decodeFileName(name), decodeFileName(otherName)});
    const QByteArray header = windows1252 ? QByteArray("Liste des fichiers du r\xe9pertoire ")
                                          : QByteArray("Liste des fichiers du r\xc3\xa9pertoire ");
    const QByteArray trailer =
        windows1252 ? QByteArray(" \xe9tablie par Norvale") : QByteArray(" \xc3\xa9tablie par Norvale");
    // Folder and name are compared with the raw input in both encodings.
    QCOMPARE(listingBytes(text), header + folder + trailer + "\r\n \r\n" + name + "\r\n" + otherWritten);
}

void TestTextListing::wideLinesStayOneLine()
{
    const QString folderText = u"/"_s + QString(3000, u'd');
    const QString name = QString(20000, u'n') + u".txt"_s;
    // A line broken for its width would add entries to this split, which must give exactly four.
    const QStringList lines = buildListing(folderText, {name, u"b"_s}).split(u"\r\n"_s);
    QCOMPARE(lines, (QStringList{listingHeader(folderText), u" "_s, name, u"b"_s}));
}

void TestTextListing::manyNames()
{
    QStringList names;
    qsizetype nameBytes = 0;
    for (int i = 0; i < 100000; ++i) {
        names.append(u"fichier %1.txt"_s.arg(i));
        // The 2 is the CR LF in front of each name. The names are ASCII, so characters equal
        // bytes: "fichier 0.txt" adds 15.
        nameBytes += 2 + names.last().size();
    }
    const QByteArray bytes = listingBytes(buildListing(u"/data"_s, names));
    const QByteArray header = listingBytes(listingHeader(u"/data"_s));

    QCOMPARE(bytes.size(), header.size() + 3 + nameBytes);
    // Equal counts mean that no LF stands without its CR.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), names.size() + 2);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Splitting at LF leaves the CR on each line but the last, which has no line end.
        const QByteArray expected = names.at(i).toLatin1() + (i + 1 < names.size() ? "\r" : "");
        if (lines.at(i + 2) != expected)
            QFAIL(qPrintable(u"line %1"_s.arg(i + 3)));
    }
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTextListing)
#include "tst_textlisting.moc"
