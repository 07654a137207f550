// SPDX-License-Identifier: MIT
#include "browse/core/FitPath.h"

#include <QTest>

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

// Checks FitPathToWidth, which shortens a path until a measuring callback says it fits, against
// tables of the texts expected on the way. One table of paths feeds two tests: in the first a
// chosen text is the first to fit, in the second nothing fits and the texts measured are recorded.
// Two more tests count characters as width, one on a very deep path to bound the number of
// measurements, one on exact limits. PathStyle is registered as a metatype so that it can travel
// from the data functions to the tests.
Q_DECLARE_METATYPE(PathStyle)

namespace {

// A path and the text after each pass of the shortening, the path first.
struct Shortening
{
    // A label for the test rows, not the path: the row "gvfs share" starts from the first entry of
    // passes.
    const char *name;
    PathStyle style;
    // Must hold at least one text, as the tests take first() and last(), and no text twice, as
    // passes() finds a text's position by its value.
    QStringList passes;
};

// Both passes_data() and sequence_data() walk this table, so a new entry adds one row per text to
// the first and one row to the second.
QList<Shortening> shortenings()
{
    const PathStyle windows = PathStyle::Windows;
    const PathStyle posix = PathStyle::Posix;
    // With several folders the root stays while they go from the left, then the root goes, then
    // the "...". A single folder has nothing to replace by "...", so "C:\Documents" goes straight
    // to "C:Documents". For a share the first cut is longer than the path, 22 characters against
    // 19.
    return {
        {"C:\\Program Files\\Common\\Tools\\Bin",
         windows,
         {u"C:\\Program Files\\Common\\Tools\\Bin"_s, u"C:\\...\\Common\\Tools\\Bin"_s, u"C:\\...\\Tools\\Bin"_s,
          u"C:\\...\\Bin"_s, u"...\\Bin"_s, u"Bin"_s}},
        {"C:\\Documents", windows, {u"C:\\Documents"_s, u"C:Documents"_s, u"Documents"_s}},
        {"\\\\srv\\data\\2001\\jan",
         windows,
         {u"\\\\srv\\data\\2001\\jan"_s, u"\\...\\srv\\data\\2001\\jan"_s, u"\\...\\data\\2001\\jan"_s,
          u"\\...\\2001\\jan"_s, u"\\...\\jan"_s, u"...\\jan"_s, u"jan"_s}},
        {"C:\\ and one long folder name",
         windows,
         {u"C:\\Un dossier au nom très long"_s, u"C:Un dossier au nom très long"_s, u"Un dossier au nom très long"_s}},
        {"C:\\.a\\x", windows, {u"C:\\.a\\x"_s, u"C:\\...\\x"_s, u"...\\x"_s, u"x"_s}},

        {"/Program Files/Common/Tools/Bin",
         posix,
         {u"/Program Files/Common/Tools/Bin"_s, u"/.../Common/Tools/Bin"_s, u"/.../Tools/Bin"_s, u"/.../Bin"_s,
          u".../Bin"_s, u"Bin"_s}},
        {"/Documents", posix, {u"/Documents"_s, u"Documents"_s}},
        {"/srv/data/2001/jan",
         posix,
         {u"/srv/data/2001/jan"_s, u"/.../data/2001/jan"_s, u"/.../2001/jan"_s, u"/.../jan"_s, u".../jan"_s, u"jan"_s}},
        // Folders whose names begin with "." are folders, not the "..." of a cut.
        {"/.a/x", posix, {u"/.a/x"_s, u"/.../x"_s, u".../x"_s, u"x"_s}},
        {"/.config/app/x", posix, {u"/.config/app/x"_s, u"/.../app/x"_s, u"/.../x"_s, u".../x"_s, u"x"_s}},
        {"/home/.config/app",
         posix,
         {u"/home/.config/app"_s, u"/.../.config/app"_s, u"/.../app"_s, u".../app"_s, u"app"_s}},
        // A gvfs share's folder is one folder like the others, ":", "=" and ","
        // included: the start keeps "/", the end the share or the folders in it.
        {"gvfs share",
         posix,
         {u"/run/user/1000/gvfs/smb-share:server=srv,share=docs"_s,
          u"/.../user/1000/gvfs/smb-share:server=srv,share=docs"_s, u"/.../1000/gvfs/smb-share:server=srv,share=docs"_s,
          u"/.../gvfs/smb-share:server=srv,share=docs"_s, u"/.../smb-share:server=srv,share=docs"_s,
          u".../smb-share:server=srv,share=docs"_s, u"smb-share:server=srv,share=docs"_s}},
        {"folder in a gvfs share",
         posix,
         {u"/run/user/1000/gvfs/smb-share:server=srv,share=docs/Reports/2024"_s,
          u"/.../user/1000/gvfs/smb-share:server=srv,share=docs/Reports/2024"_s,
          u"/.../1000/gvfs/smb-share:server=srv,share=docs/Reports/2024"_s,
          u"/.../gvfs/smb-share:server=srv,share=docs/Reports/2024"_s,
          u"/.../smb-share:server=srv,share=docs/Reports/2024"_s, u"/.../Reports/2024"_s, u"/.../2024"_s, u".../2024"_s,
          u"2024"_s}},
        {"sftp share with a port",
         posix,
         {u"/run/user/1000/gvfs/sftp:host=box,port=2222,user=ann/home/ann"_s,
          u"/.../user/1000/gvfs/sftp:host=box,port=2222,user=ann/home/ann"_s,
          u"/.../1000/gvfs/sftp:host=box,port=2222,user=ann/home/ann"_s,
          u"/.../gvfs/sftp:host=box,port=2222,user=ann/home/ann"_s, u"/.../sftp:host=box,port=2222,user=ann/home/ann"_s,
          u"/.../home/ann"_s, u"/.../ann"_s, u".../ann"_s, u"ann"_s}},
    };
}

// Stands in for a font: every UTF-16 unit is 1 wide, so expected widths can be worked out from the
// texts.
int length(const QString &text)
{
    return int(text.size());
}

} // namespace

class TestFitPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each pass in turn is the first text that fits, every later one fitting
    // too, as in a font a text with characters taken out is no wider.
    void passes_data()
    {
        // Column names and types must match the QFETCH lines of passes(), which look them up by
        // name at run time.
        QTest::addColumn<QString>("path");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QStringList>("passes");
        QTest::addColumn<int>("fitting");

        for (const Shortening &s : shortenings()) {
            // A path with 6 texts gives 6 rows; in row 0 the whole path fits, in row 5 no text but
            // the last.
            for (qsizetype pass = 0; pass < s.passes.size(); ++pass)
                QTest::addRow("%s, pass %d", s.name, int(pass)) << s.passes.first() << s.style << s.passes << int(pass);
        }
    }

    void passes()
    {
        QFETCH(QString, path);
        QFETCH(PathStyle, style);
        QFETCH(QStringList, passes);
        QFETCH(int, fitting);
        // Texts measured that the table does not know. They are gathered and compared afterwards
        // because QCOMPARE leaves its function without a value, which a lambda returning int
        // cannot do.
        QStringList strangers;
        const auto fitsFromThatOn = [&](const QString &text) {
            const qsizetype pass = passes.indexOf(text);
            if (pass < 0)
                strangers.append(text);
            // The width comes from the position, not from the length. With fitting 2, texts 0 and
            // 1 measure 1 and exceed the limit of 0, later ones measure 0 and fit. An unknown text
            // has position -1 and counts as too wide.
            return pass >= fitting ? 0 : 1;
        };
        QCOMPARE(FitPathToWidth(path, fitsFromThatOn, 0, style), passes[fitting]);
        QCOMPARE(strangers, QStringList());
    }

    // Nothing fits: the last pass is the result. Only passes are measured,
    // the path first, and not all of them: halving finds the first that fits.
    void sequence_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QStringList>("passes");

        for (const Shortening &s : shortenings())
            QTest::newRow(s.name) << s.passes.first() << s.style << s.passes;
    }

    void sequence()
    {
        QFETCH(QString, path);
        QFETCH(PathStyle, style);
        QFETCH(QStringList, passes);
        QStringList measured;
        const auto tooWide = [&](const QString &text) {
            measured.append(text);
            return INT_MAX;
        };
        QCOMPARE(FitPathToWidth(path, tooWide, 1000, style), passes.last());
        // value(0) gives an empty string if nothing was measured, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(measured.value(0), passes.first());
        // The last text is left out of those allowed: it is the result whether it fits or not, so
        // measuring it would be wasted.
        for (const QString &text : std::as_const(measured))
            QVERIFY2(passes.first(passes.size() - 1).contains(text), qPrintable(text));
        // For 9 texts log2 is about 3.17, rounded up to 4, so at most 6 measurements.
        QVERIFY(measured.size() <= 2 + std::ceil(std::log2(passes.size())));
    }

    // A path at the system's limit of 4096 bytes, 2047 folders deep, takes
    // a handful of measurements, and the same text as cutting one folder at
    // a time.
    void deepPathFewMeasurements_data()
    {
        // How many folders stay before the name: -1 stands for the untouched path, 0 for the name
        // without even the "...".
        QTest::addColumn<int>("keptFolders");
        QTest::newRow("nothing cut") << -1;
        // The first cut that gains anything: "/..." costs 4 characters and a folder gives back 2,
        // so one cut makes 4099, two make 4097 like the path itself, and three make 4095.
        QTest::newRow("three folders cut") << 2043;
        QTest::newRow("half the folders cut") << 1000;
        QTest::newRow("two folders kept") << 2;
        QTest::newRow("the name alone") << 0;
    }

    void deepPathFewMeasurements()
    {
        QFETCH(int, keptFolders);
        const int folders = 2046;
        QString path;
        for (int i = 0; i < folders; ++i)
            path += u"/d"_s;
        path += u"/name"_s;
        // 2046 folders of 2 characters and "/name" make 4097.
        QVERIFY(path.size() >= 4096);
        QString expected = path;
        if (keptFolders == 0)
            expected = u"name"_s;
        else if (keptFolders > 0)
            expected = u"/..."_s + path.right(2 * keptFolders + 5);
        int calls = 0;
        const auto counted = [&](const QString &text) {
            ++calls;
            return length(text);
        };
        // For the bare name the limit of 1 is below every text, even the 4 characters of "name";
        // elsewhere the expected text fits exactly.
        const int width = keptFolders == 0 ? 1 : int(expected.size());
        QCOMPARE(FitPathToWidth(path, counted, width, PathStyle::Posix), expected);
        // The path, 2046 cuts, ".../name" and "name" are 2049 texts; log2 rounds up to 12, and 2
        // more make 14, the same bound as in sequence().
        QVERIFY2(calls <= 14, qPrintable(QString::number(calls)));
    }

    void widths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("fitting");

        const QString tools = u"C:\\Program Files\\Common\\Tools\\Bin"_s;
        QTest::newRow("exactly as wide fits") << tools << PathStyle::Windows << int(tools.size()) << tools;
        // The limit is 32 here; the first cut has 23 characters.
        QTest::newRow("one less cuts a folder")
            << tools << PathStyle::Windows << int(tools.size() - 1) << u"C:\\...\\Common\\Tools\\Bin"_s;
        const QString share = u"\\\\srv\\data\\2001\\jan"_s;
        QTest::newRow("share fits") << share << PathStyle::Windows << int(share.size()) << share;
        // At 18 the path (19) and its first cut (22) are both too wide, and the second cut fits
        // with exactly 18.
        QTest::newRow("share: the longer first pass is passed over")
            << share << PathStyle::Windows << int(share.size() - 1) << u"\\...\\data\\2001\\jan"_s;
        // The name is 27 characters wide and comes back whole at a limit of 5.
        QTest::newRow("the name is never shortened")
            << u"/home/ann/un nom de dossier trop long"_s << PathStyle::Posix << 5 << u"un nom de dossier trop long"_s;
        QTest::newRow("posix root fits") << u"/"_s << PathStyle::Posix << 1 << u"/"_s;
        QTest::newRow("drive root fits") << u"C:\\"_s << PathStyle::Windows << 3 << u"C:\\"_s;
    }

    void widths()
    {
        QFETCH(QString, path);
        QFETCH(PathStyle, style);
        QFETCH(int, width);
        QFETCH(QString, fitting);
        QCOMPARE(FitPathToWidth(path, length, width, style), fitting);
    }
};

// No display is needed, since widths come from callbacks and not from fonts.
QTEST_GUILESS_MAIN(TestFitPath)
#include "tst_fitpath.moc"
