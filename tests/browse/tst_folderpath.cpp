// SPDX-License-Identifier: MIT
#include "browse/core/FolderPath.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the text functions behind the folder list: finding the drive and root of a path, turning
// a path and its subfolders into indented entries, turning an entry back into the path it opens,
// and comparing two folders. The tables hold Windows and POSIX paths side by side, and the style
// is passed as an argument, so both sets of rows run on either system. The entries test chains the
// functions, building the list first and then asking for the path of each entry in it.
Q_DECLARE_METATYPE(PathStyle)

namespace {

// "text|kind|depth", so that a failing table shows what differs.
QStringList describe(const QList<FolderEntry> &entries)
{
    QStringList lines;
    for (const FolderEntry &entry : entries) {
        // Any kind other than Open and Current is written as "closed".
        const char *kind = entry.kind == FolderEntryKind::Open ? "open"
            : entry.kind == FolderEntryKind::Current           ? "current"
                                                               : "closed";
        // The two strings are filled in together, so the depth then goes to %3, the lowest marker
        // left, as in "Bin|closed|3".
        lines.append(u"%1|%2|%3"_s.arg(entry.text, QLatin1StringView(kind)).arg(entry.depth));
    }
    return lines;
}

} // namespace

class TestFolderPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roots_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("root");

        QTest::newRow("drive path") << u"C:\\Program Files\\Tools"_s << PathStyle::Windows << u"C:"_s << u"C:\\"_s;
        // The drive letter keeps the case it was given in.
        QTest::newRow("drive root") << u"d:\\"_s << PathStyle::Windows << u"d:"_s << u"d:\\"_s;
        // Server and share together play the part of the drive, and the root is that text with a
        // closing backslash. A POSIX path has no drive part, so its root is "/" alone.
        QTest::newRow("share folder") << u"\\\\srv\\data\\2001\\jan"_s << PathStyle::Windows << u"\\\\srv\\data"_s
                                      << u"\\\\srv\\data\\"_s;
        QTest::newRow("share root") << u"\\\\srv\\data\\"_s << PathStyle::Windows << u"\\\\srv\\data"_s
                                    << u"\\\\srv\\data\\"_s;
        QTest::newRow("posix folder") << u"/home/ann"_s << PathStyle::Posix << QString() << u"/"_s;
        QTest::newRow("posix root") << u"/"_s << PathStyle::Posix << QString() << u"/"_s;
        QTest::newRow("posix colon is a name") << u"/C:/x"_s << PathStyle::Posix << QString() << u"/"_s;
    }

    void roots()
    {
        QFETCH(QString, folder);
        QFETCH(PathStyle, style);
        QFETCH(QString, drive);
        QFETCH(QString, root);
        QCOMPARE(drivePart(folder, style), drive);
        QCOMPARE(rootOf(folder, style), root);
    }

    // Every entry of the folder list and the path that opening it enters.
    void entries_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QStringList>("subfolders");
        // The entries and paths columns run in parallel: the path at an index is what opening the
        // entry at that index enters.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("paths");

        const PathStyle windows = PathStyle::Windows;
        const PathStyle posix = PathStyle::Posix;

        // The depth counts the folders below the root, which is 0. Tools is at 2, and its
        // subfolders, siblings of each other, are both at 3.
        QTest::newRow("C:\\Program Files\\Tools")
            << u"C:\\Program Files\\Tools"_s << windows << QStringList{u"Bin"_s, u"Lib"_s}
            << QStringList{u"C:\\|open|0"_s, u"Program Files|open|1"_s, u"Tools|current|2"_s, u"Bin|closed|3"_s,
                           u"Lib|closed|3"_s}
            << QStringList{u"C:\\"_s, u"C:\\Program Files"_s, u"C:\\Program Files\\Tools"_s,
                           u"C:\\Program Files\\Tools\\Bin"_s, u"C:\\Program Files\\Tools\\Lib"_s};
        // With no folder below the root, the root itself is the current entry, and its subfolders
        // start at depth 1.
        QTest::newRow("C:\\") << u"C:\\"_s << windows << QStringList{u"Windows"_s}
                              << QStringList{u"C:\\|current|0"_s, u"Windows|closed|1"_s}
                              << QStringList{u"C:\\"_s, u"C:\\Windows"_s};
        QTest::newRow("\\\\srv\\data\\2001\\jan")
            << u"\\\\srv\\data\\2001\\jan"_s << windows << QStringList{u"week 1"_s}
            << QStringList{u"\\\\srv\\data\\|open|0"_s, u"2001|open|1"_s, u"jan|current|2"_s, u"week 1|closed|3"_s}
            << QStringList{u"\\\\srv\\data\\"_s, u"\\\\srv\\data\\2001"_s, u"\\\\srv\\data\\2001\\jan"_s,
                           u"\\\\srv\\data\\2001\\jan\\week 1"_s};
        // Unlike "C:\" and "/", the root of a share is listed as open even when it is the folder
        // itself, so this list has no current entry. A search for the current entry must allow for
        // that.
        QTest::newRow("\\\\srv\\data\\") << u"\\\\srv\\data\\"_s << windows << QStringList{u"2001"_s}
                                         << QStringList{u"\\\\srv\\data\\|open|0"_s, u"2001|closed|1"_s}
                                         << QStringList{u"\\\\srv\\data\\"_s, u"\\\\srv\\data\\2001"_s};
        QTest::newRow("C:\\A\\B\\C") << u"C:\\A\\B\\C"_s << windows << QStringList()
                                     << QStringList{u"C:\\|open|0"_s, u"A|open|1"_s, u"B|open|2"_s, u"C|current|3"_s}
                                     << QStringList{u"C:\\"_s, u"C:\\A"_s, u"C:\\A\\B"_s, u"C:\\A\\B\\C"_s};

        QTest::newRow("/Program Files/Tools")
            << u"/Program Files/Tools"_s << posix << QStringList{u"Bin"_s, u"Lib"_s}
            << QStringList{u"/|open|0"_s, u"Program Files|open|1"_s, u"Tools|current|2"_s, u"Bin|closed|3"_s,
                           u"Lib|closed|3"_s}
            << QStringList{u"/"_s, u"/Program Files"_s, u"/Program Files/Tools"_s, u"/Program Files/Tools/Bin"_s,
                           u"/Program Files/Tools/Lib"_s};
        QTest::newRow("/") << u"/"_s << posix << QStringList{u"home"_s, u"usr"_s}
                           << QStringList{u"/|current|0"_s, u"home|closed|1"_s, u"usr|closed|1"_s}
                           << QStringList{u"/"_s, u"/home"_s, u"/usr"_s};
        QTest::newRow("/home/ann") << u"/home/ann"_s << posix << QStringList{u"Documents"_s}
                                   << QStringList{u"/|open|0"_s, u"home|open|1"_s, u"ann|current|2"_s,
                                                  u"Documents|closed|3"_s}
                                   << QStringList{u"/"_s, u"/home"_s, u"/home/ann"_s, u"/home/ann/Documents"_s};
        QTest::newRow("/home: first level")
            << u"/home"_s << posix << QStringList() << QStringList{u"/|open|0"_s, u"home|current|1"_s}
            << QStringList{u"/"_s, u"/home"_s};
        // Only "/" separates here. Splitting at the backslash too would give four entries instead
        // of three, and wrong paths for them.
        QTest::newRow("posix backslash and colon are name characters")
            << u"/a\\b/c:d"_s << posix << QStringList()
            << QStringList{u"/|open|0"_s, u"a\\b|open|1"_s, u"c:d|current|2"_s}
            << QStringList{u"/"_s, u"/a\\b"_s, u"/a\\b/c:d"_s};
    }

    void entries()
    {
        QFETCH(QString, folder);
        QFETCH(PathStyle, style);
        QFETCH(QStringList, subfolders);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, paths);

        // The path entries have to come first: appendSubfolders is given only the list and the
        // names, neither the folder nor the style, so the depth of the new entries depends on what
        // the list already holds.
        QList<FolderEntry> list = pathEntries(folder, style);
        appendSubfolders(list, subfolders);
        QCOMPARE(describe(list), entries);
        QStringList entered;
        // Goes through the whole list, so the root, the folders on the way, the current folder and
        // the subfolders are each turned back into a path.
        for (qsizetype k = 0; k < list.size(); ++k)
            entered.append(entryPath(folder, list, k, style));
        QCOMPARE(entered, paths);
    }

    void sameFolderCases_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("same");

        QTest::newRow("identical") << u"/home/ann"_s << u"/home/ann"_s << true << true;
        // Whether case counts is told by the caller for each comparison and does not follow from
        // the look of the path: POSIX paths appear with both settings.
        QTest::newRow("case differs, case-sensitive volume") << u"/data/A"_s << u"/data/a"_s << true << false;
        QTest::newRow("case differs, case-blind volume") << u"/media/usb/A"_s << u"/media/usb/a"_s << false << true;
        // Ignoring case must reach beyond ASCII letters, or these two would count as different
        // folders.
        QTest::newRow("accented case, case-blind volume")
            << u"/media/usb/ÉTÉ"_s << u"/media/usb/été"_s << false << true;
        QTest::newRow("other folder") << u"/data/a"_s << u"/data/b"_s << false << false;
        QTest::newRow("windows drive case") << u"C:\\Data"_s << u"c:\\data"_s << false << true;
    }

    // Named apart from the function it checks: a slot called sameFolder would hide that function,
    // and the call below would find the slot instead.
    void sameFolderCases()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, same);
        QCOMPARE(sameFolder(a, b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive), same);
    }
};

// The test needs only a QCoreApplication, so it runs without a display. The moc file included
// after it holds the code for Q_OBJECT, as the class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestFolderPath)
#include "tst_folderpath.moc"
