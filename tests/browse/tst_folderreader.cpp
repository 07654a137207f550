// SPDX-License-Identifier: MIT
#include "browse/core/FolderReader.h"

#include "browse/core/NameOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include "tests/support/ReachableFolder.h"
#include "tests/support/Unprivileged.h"
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Tests the reading of a folder into a sorted, filtered file list and a list of subfolders, on
// real entries made with system calls. Small helpers create the entries by their bytes, and the
// order of the result is compared with one worked out separately, by a plain stable sort or by
// QCollator. initTestCase() fills one shared folder that later tests read and must not change; the
// others make folders of their own. The last tests cover folders that are missing, removed during
// the reading or closed to the user.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Names are given as bytes, so that any name the file system takes can be made.
void makeFile(const QString &folder, const QByteArray &name, mode_t mode = 0644)
{
    const QByteArray path = encoded(folder) + '/' + name;
    // Without O_EXCL an existing file is opened again and no error is raised, so a name given
    // twice yields one file; callers have to pass different names.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    // A failed check leaves this helper but not the test that called it, though the test is still
    // marked as failed.
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
    // The mode given to open() is reduced by the umask; chmod() sets it exactly, which the 0444
    // and 0000 files rely on.
    QCOMPARE(::chmod(path.constData(), mode), 0);
}

void makeFolder(const QString &folder, const QByteArray &name)
{
    const QByteArray path = encoded(folder) + '/' + name;
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

// The target is stored as it stands and not looked up, so it may be missing or be the link itself.
// A relative one is resolved from the folder holding the link.
void makeLink(const QString &folder, const QByteArray &name, const QByteArray &target)
{
    const QByteArray path = encoded(folder) + '/' + name;
    QVERIFY2(::symlink(target.constData(), path.constData()) == 0, path.constData());
}

// bind() is what creates the entry on disk, and it stays there after the descriptor is closed.
void makeSocket(const QString &folder, const QByteArray &name)
{
    const QByteArray path = encoded(folder) + '/' + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero byte of the cleared address ends the path. It is
    // the full path that counts, temporary folder included.
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::copy_n(path.constData(), path.size(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    // The result is kept and checked after close(), so a failed bind does not leak the descriptor.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    ::close(fd);
    QCOMPARE(bound, 0);
}

// Two overloads, for decoded names and for bytes, let randomNames() work with either type of text.
bool isHidden(const QString &name)
{
    return name.startsWith(u'.');
}

bool isHidden(const QByteArray &name)
{
    return name.startsWith('.');
}

// count different names that are not hidden, each a stem and 1 to
// maxPieces - 1 pieces, drawn from seed.
template <typename Text>
QList<Text> randomNames(const QList<Text> &stems, const QList<Text> &pieces, int maxPieces, quint32 seed,
                        qsizetype count = 3000)
{
    // A fixed seed gives the same names in every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QList<Text> names;
    QSet<Text> taken;
    // Ends only when count different names were found, so stems and pieces must allow that many
    // combinations.
    while (names.size() < count) {
        Text name = stems[random.bounded(int(stems.size()))];
        const int extra = random.bounded(1, maxPieces);
        for (int i = 0; i < extra; ++i)
            name += pieces[random.bounded(int(pieces.size()))];
        // Hidden names would be missing from the list read, and a repeated name would be one file
        // but two expected entries; either would break the comparison. Names that differ in case
        // alone count as different.
        if (isHidden(name) || taken.contains(name))
            continue;
        taken.insert(name);
        names.append(name);
    }
    return names;
}

// The list a folder of these names gives, by a plain stable sort: shown
// texts in NameOrder, equal texts by their bytes.
QStringList sortedPlainly(QList<QByteArray> names, const QLocale &locale)
{
    // The same ordering class the comparison is about, but applied to whole texts by the standard
    // sort, without any division into keys or ranges.
    const NameOrder order(locale);
    // Names are compared as the list shows them, so control characters already count as "?".
    const auto shown = [](const QByteArray &name) { return displayName(decodeFileName(name)); };
    // Sorting by bytes first is what settles ties: the stable sort after it keeps equal texts in
    // this order, "A.txt" (0x41) before "a.txt" (0x61).
    std::sort(names.begin(), names.end());
    std::stable_sort(names.begin(), names.end(),
                     [&](const QByteArray &a, const QByteArray &b) { return order.compare(shown(a), shown(b)) < 0; });
    QStringList texts;
    for (const QByteArray &name : std::as_const(names))
        texts.append(shown(name));
    return texts;
}

// A temporary folder of files with the given names, removed by their bytes
// (QTemporaryDir cannot remove names that are not UTF-8).
class FolderOfFiles
{
public:
    // m_folder is a member, so the temporary folder exists before the body makes files in it.
    explicit FolderOfFiles(const QList<QByteArray> &names) : m_names(names)
    {
        for (const QByteArray &name : names)
            makeFile(m_folder.path(), name);
    }
    // Runs before the members are destroyed, so the folder is already empty when QTemporaryDir
    // removes it.
    ~FolderOfFiles()
    {
        for (const QByteArray &name : std::as_const(m_names))
            ::unlink((encoded(m_folder.path()) + '/' + name).constData());
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    // The raw bytes, kept because the destructor cannot get them back from decoded names.
    QList<QByteArray> m_names;
};

// A folder of these names is listed in the order of a plain sort, in the C
// locale and in real ones.
void listsAsPlainSort(const QList<QByteArray> &names)
{
    // One folder serves all three locales, as reading leaves it unchanged.
    const FolderOfFiles folder(names);
    for (const QString &localeName : {u"C"_s, u"en_US"_s, u"fr_FR"_s}) {
        const QLocale locale(localeName);
        QCOMPARE(readFileList(folder.path(), u"*.*"_s, locale).toStringList(), sortedPlainly(names, locale));
    }
}

} // namespace

class TestFolderReader : public QObject
{
    Q_OBJECT

private:
    ReachableTemporaryDir m_root; // nobody reads its folders
    // Path of the shared folder that initTestCase() fills. An entry added there changes the lists
    // expected in fileList_data().
    QString m_masks;

private Q_SLOTS:
    // Qt Test runs this before the first test, and a failure here keeps the tests from running.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_masks = m_root.filePath(u"masks"_s);
        QVERIFY(QDir().mkdir(m_masks));
        // "a.txt" and "A.txt" are two files only where the file system tells case apart.
        for (const char *name : {"a.txt", "A.txt", "b.TXT", "c.doc", "README"})
            makeFile(m_masks, name);
        makeFile(m_masks, "readonly.txt", 0444);
        // Listing depends on the rights of the folder, not of the file, so this one is expected in
        // the lists.
        makeFile(m_masks, "no access at all.txt", 0000);
        // From here on come entries the file list must leave out: hidden names and folders, one of
        // them named like a text file.
        makeFile(m_masks, ".hidden.txt");
        makeFolder(m_masks, "sub");
        makeFolder(m_masks, ".hidden folder");
        makeFolder(m_masks, "folder.txt");
    }

    // Names that are not UTF-8 cannot be removed by their decoded name.
    void cleanupTestCase()
    {
        // The paths repeat the folder and names used in unusualNames() and must change with them.
        // If that test did not run, unlink() fails and the result is ignored.
        for (const char *name : {"/names/bad\xff.txt", "/names/bad\xfe.txt"})
            ::unlink((encoded(m_root.path()) + name).constData());
    }

    void fileList_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("names");

        const QString noAccess = u"no access at all.txt"_s;
        // "*.*" takes names without a dot too, such as README. That name stands before
        // readonly.txt because case is ignored and "m" sorts before "o"; by bytes it would come
        // before a.txt.
        QTest::newRow("*.*") << u"*.*"_s << QStringList{u"A.txt"_s, u"a.txt"_s,  u"b.TXT"_s,       u"c.doc"_s,
                                                        noAccess,   u"README"_s, u"readonly.txt"_s};
        QTest::newRow("*.txt") << u"*.txt"_s
                               << QStringList{u"A.txt"_s, u"a.txt"_s, u"b.TXT"_s, noAccess, u"readonly.txt"_s};
        // Every pattern adds its own matches: 5 for "*.txt" and 7 for "*.*" make 12 entries,
        // sorted together so that the doubles are neighbours.
        QTest::newRow("*.txt;*.* lists .txt twice")
            << u"*.txt;*.*"_s
            << QStringList{u"A.txt"_s, u"A.txt"_s, u"a.txt"_s, u"a.txt"_s,  u"b.TXT"_s,        u"b.TXT"_s,
                           u"c.doc"_s, noAccess,   noAccess,   u"README"_s, u"readonly.txt"_s, u"readonly.txt"_s};
        // The empty pattern after the separator adds nothing.
        QTest::newRow("ending in ;") << u"*.txt;"_s
                                     << QStringList{u"A.txt"_s, u"a.txt"_s, u"b.TXT"_s, noAccess, u"readonly.txt"_s};
        // Patterns ignore case, so both find c.doc.
        QTest::newRow("same pattern twice") << u"*.doc;*.DOC"_s << QStringList{u"c.doc"_s, u"c.doc"_s};
        QTest::newRow("?.txt") << u"?.txt"_s << QStringList{u"A.txt"_s, u"a.txt"_s, u"b.TXT"_s};
        QTest::newRow("one name") << u"readme"_s << QStringList{u"README"_s};
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("separator alone") << u";"_s << QStringList();
        // The blank belongs to the pattern, and no name here begins with one.
        QTest::newRow("leading blank kept") << u" *.txt"_s << QStringList();
        QTest::newRow("pattern into a subfolder") << u"sub/*"_s << QStringList();
        QTest::newRow("a folder named like a file") << u"folder.txt"_s << QStringList();
        // Hidden files stay out even when the pattern spells the dot.
        QTest::newRow("hidden by name") << u".hidden*"_s << QStringList();
    }

    void fileList()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, names);
        const FileNameList list = readFileList(m_masks, mask);
        QCOMPARE(list.toStringList(), names);
        // Comparing the sizes first keeps names[i] in range in the loop below.
        QCOMPARE(list.size(), names.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i), names[i]);
    }

    // Every entry that is not a folder is a file of the list; none is opened
    // (a FIFO would block the read).
    void specialEntries()
    {
        const QString folder = m_root.filePath(u"special"_s);
        QVERIFY(QDir().mkdir(folder));
        makeFile(folder, "plain");
        QCOMPARE(::mkfifo(encoded(folder + u"/fifo"_s).constData(), 0644), 0);
        makeSocket(folder, "socket");
        // Links that lead nowhere or round in a circle cannot be resolved to a folder, so they
        // count as files.
        makeLink(folder, "broken", "nowhere");
        makeLink(folder, "loop", "loop");
        makeLink(folder, "ping", "pong");
        makeLink(folder, "pong", "ping");
        makeLink(folder, "to plain", "plain");
        makeLink(folder, "to null", "/dev/null");
        makeFolder(folder, "real folder");
        // A link that resolves to a folder goes to the subfolders and not to the files, under its
        // own name.
        makeLink(folder, "to folder", "real folder");
        makeLink(folder, "to parent", "..");
        makeLink(folder, ".hidden link", "plain");

        QCOMPARE(readFileList(folder, u"*.*"_s).toStringList(),
                 (QStringList{u"broken"_s, u"fifo"_s, u"loop"_s, u"ping"_s, u"plain"_s, u"pong"_s, u"socket"_s,
                              u"to null"_s, u"to plain"_s}));
        QCOMPARE(readSubfolders(folder, Qt::CaseSensitive),
                 (QStringList{u"real folder"_s, u"to folder"_s, u"to parent"_s}));

        // Both lists from one reading sort each entry to the same side.
        const FolderLists both = readFolderLists(folder, true, u"*.*"_s, Qt::CaseSensitive, QLocale());
        QCOMPARE(both.files->toStringList(), readFileList(folder, u"*.*"_s).toStringList());
        QCOMPARE(*both.subfolders, readSubfolders(folder, Qt::CaseSensitive));
        // An empty mask still asks for files and gives a list with nothing in it, unlike
        // std::nullopt in the last call.
        const FolderLists noFiles = readFolderLists(folder, true, u""_s, Qt::CaseSensitive, QLocale());
        QVERIFY(noFiles.files && noFiles.files->isEmpty());
        QCOMPARE(*noFiles.subfolders, readSubfolders(folder, Qt::CaseSensitive));
        // With the flag off the subfolders are unset, not an empty list.
        QVERIFY(!readFolderLists(folder, false, std::nullopt, Qt::CaseSensitive, QLocale()).subfolders);
    }

    void unusualNames()
    {
        // cleanupTestCase() spells out this folder's name to remove the two files that are not
        // UTF-8.
        const QString folder = m_root.filePath(u"names"_s);
        QVERIFY(QDir().mkdir(folder));
        makeFile(folder, "new\nline.txt");
        makeFile(folder, "tab\there\x7f");
        makeFile(folder, "bad\xff.txt");
        makeFile(folder, "bad\xfe.txt");
        const QByteArray longAscii = QByteArray(251, 'x') + ".txt";
        // 255 bytes is the usual limit for one name on Linux file systems.
        QCOMPARE(longAscii.size(), 255);
        makeFile(folder, longAscii);
        QByteArray longAccented;
        // 127 letters of 2 bytes and the "x" make 255 bytes but 128 characters, so a limit counted
        // in characters would differ from one counted in bytes.
        for (int i = 0; i < 127; ++i)
            longAccented += "\xc3\xa9";
        longAccented += 'x';
        QCOMPARE(longAccented.size(), 255);
        makeFile(folder, longAccented);

        // Bytes that are not UTF-8 are kept: two names, each its own bytes,
        // here in the C order whatever the locale the test runs in.
        const QStringList files = readFileList(folder, u"*.*"_s, QLocale::c()).toStringList();
        // The first two entries hold undecodable bytes and are checked by encoding them back
        // below. The four compared here also prove that files[0] and files[1] exist.
        QCOMPARE(files.mid(2),
                 (QStringList{u"new?line.txt"_s, u"tab?here?"_s, QString(251, u'x') + u".txt"_s,
                              QString(127, u'é') + u"x"_s}));
        // The two names differ in one byte, and 0xfe comes before 0xff.
        QCOMPARE(encodeFileName(files[0]), QByteArray("bad\xfe.txt"));
        QCOMPARE(encodeFileName(files[1]), QByteArray("bad\xff.txt"));
        // For display the kept byte becomes the replacement character, so both names would look
        // alike; the text in the list still tells them apart.
        QCOMPARE(visibleText(files[0]), u"bad\uFFFD.txt"_s);
        // An undecodable byte counts as one character for "?".
        QCOMPARE(readFileList(folder, u"bad?.txt"_s).size(), 2);
        // The mask sees the name itself, the list shows it with "?".
        QCOMPARE(readFileList(folder, u"new\nline.txt"_s).toStringList(), QStringList{u"new?line.txt"_s});
        // The accented name ends in "x", so a pattern has to match up to the end of the name: "*é"
        // finds nothing, "*éx" finds it.
        QCOMPARE(readFileList(folder, u"*é"_s).toStringList(), QStringList());
        QCOMPARE(readFileList(folder, u"*éx"_s).toStringList(), QStringList{QString(127, u'é') + u"x"_s});
    }

    // Names equal but for case are both listed, always in the order of their
    // bytes, whatever the order in which they were made.
    void caseTwins_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::newRow("C") << u"C"_s;
        QTest::newRow("en_US") << u"en_US"_s;
    }

    void caseTwins()
    {
        QFETCH(QString, localeName);
        const QStringList expected{u"A.txt"_s, u"a.txt"_s, u"b.txt"_s};
        // A folder may return its entries in an order that depends on their creation, so both
        // orders are tried, in a new folder each time.
        for (const bool smallFirst : {true, false}) {
            QTemporaryDir folder;
            for (const char *name : smallFirst ? QList<const char *>{"a.txt", "A.txt", "b.txt"}
                                               : QList<const char *>{"b.txt", "A.txt", "a.txt"})
                makeFile(folder.path(), name);
            QCOMPARE(readFileList(folder.path(), u"*.*"_s, QLocale(localeName)).toStringList(), expected);
        }
    }

    // The list is in the collator's order, names equal to it by their bytes.
    void collatorOrder_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::newRow("C") << u"C"_s;
        QTest::newRow("en_US") << u"en_US"_s;
        QTest::newRow("fr_FR") << u"fr_FR"_s;
    }

    void collatorOrder()
    {
        QFETCH(QString, localeName);
        // Holds groups that are equal or close for a collator but differ in bytes: the Kelvin sign
        // with "k" and "K", the ohm sign with omega, and "á" both as one character and as a letter
        // with a combining accent.
        const QStringList names{
            u"Zeta"_s, u"alpha"_s, u"Alpha"_s,  u"ALPHA"_s,  u"été"_s, u"Ete"_s,     u"ETE"_s, u"eta"_s,
            u"ß"_s,    u"ss"_s,    u"10.txt"_s, u"9.txt"_s,  u"_x"_s,  u"-x"_s,      u"x y"_s, u"x_y"_s,
            u"𐐀"_s,    u"𐐨"_s,     u"Σ"_s,      u"σ"_s,      u"ς"_s,   u"\u212A"_s,  u"k"_s,   u"K"_s,
            u"日本"_s, u"~"_s,     u"Ω"_s,      u"\u2126"_s, u"ω"_s,   u"a\u0301"_s, u"á"_s,
        };
        QTemporaryDir folder;
        for (const QString &name : names)
            makeFile(folder.path(), encoded(name));

        const QLocale locale(localeName);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QStringList expected = names;
        std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            const int diff = collator.compare(a, b);
            // The bytes decide between names the collator finds equal. As all names differ in
            // bytes, the expected order is complete and does not depend on std::sort, which is not
            // stable.
            return diff ? diff < 0 : encoded(a) < encoded(b);
        });
        QCOMPARE(readFileList(folder.path(), u"*.*"_s, locale).toStringList(), expected);
    }

    // Many names sharing long beginnings, with characters whose case folding
    // is not plain (Kelvin sign, long s, characters beyond 16 bits).
    void collatorOrderOfMany()
    {
        const QStringList stems{u""_s,        u"abcdefghijklmnop"_s, u"ABCDEFGHIJKLMNOP"_s, u"abcdefgh"_s,
                                u"Kelvin_"_s, u"straße"_s,           u"IMG_20240101_"_s};
        const QStringList pieces{u"a"_s, u"A"_s, u"b"_s, u"Z"_s,      u"_"_s, u"-"_s, u" "_s, u"."_s, u"0"_s,
                                 u"9"_s, u"é"_s, u"É"_s, u"\u017F"_s, u"s"_s, u"S"_s, u"k"_s, u"K"_s, u"\u212A"_s,
                                 u"𐐀"_s, u"𐐨"_s, u"ß"_s, u"\u0130"_s, u"i"_s, u"ǅ"_s, u"~"_s};
        // 3000 names with 1 to 11 pieces after the stem. An empty stem followed by "." would give
        // a hidden name, which randomNames() drops.
        const QStringList names = randomNames(stems, pieces, 12, 7);
        QTemporaryDir folder;
        for (const QString &name : std::as_const(names))
            makeFile(folder.path(), encoded(name));

        for (const QString &localeName : {u"C"_s, u"en_US"_s}) {
            const QLocale locale(localeName);
            QCollator collator(locale);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            QStringList expected = names;
            std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
                const int diff = collator.compare(a, b);
                return diff ? diff < 0 : encoded(a) < encoded(b);
            });
            QCOMPARE(readFileList(folder.path(), u"*.*"_s, locale).toStringList(), expected);
        }
    }

    // The C locale's sort keys the names 8 ASCII units at a time, or 4 wider
    // ones where a name of the run is not ASCII there.
    void sortWindows_data()
    {
        // Each row aims at a boundary of the windows; sortWindows() compares the result in three
        // locales with the plain sort.
        QTest::addColumn<QList<QByteArray>>("names");
        // The first 8 units agree apart from case, so the accented letters come into play in the
        // second window. "abcdefg" ends before the first one is full.
        QTest::newRow("ASCII for 8 units, not after")
            << QList<QByteArray>{"abcdefgh\xc3\xa9", "abcdefghE",        "abcdefghe",         "abcdefgh",
                                 "abcdefghz",        "ABCDEFGH\xc3\x89", "abcdefgha\xc3\xa9", "abcdefg"};
        QTest::newRow("not ASCII in the first 8 units of one name")
            << QList<QByteArray>{"\xc3\xa9t\xc3\xa9", "ete", "Ete", "eta", "etz", "et\xc3\xa9z", "e"};
        // "file0000" fills a window of 8 exactly, and "file000" falls one unit short of it.
        QTest::newRow("first key shared by all")
            << QList<QByteArray>{"file0001.txt", "file0010.txt", "file0002.TXT", "FILE0002.txt",
                                 "file0000",     "file0000.txt", "file000",      "file0009.txt"};
        // 40 equal units are five full windows of 8, so the difference lies in the sixth. In the
        // last name the character beyond 16 bits takes units 40 and 41, one on either side of that
        // boundary.
        QTest::newRow("long names that differ at the end only")
            << QList<QByteArray>{QByteArray(40, 'x') + "b",
                                 QByteArray(40, 'x') + "a",
                                 QByteArray(40, 'X') + "A",
                                 QByteArray(40, 'x'),
                                 QByteArray(40, 'x') + "\xc3\xa9",
                                 QByteArray(41, 'x'),
                                 QByteArray(39, 'x') + "\xf0\x90\x90\x80"};
        // Four names tie and fall back to bytes: README.TXT, ReadMe.txt, Readme.Txt, readme.txt.
        // The shorter readme.tx comes before them and readme.txu after.
        QTest::newRow("equal but for case")
            << QList<QByteArray>{"readme.txt", "README.TXT", "ReadMe.txt", "Readme.Txt", "readme.tx", "readme.txu"};
        // Sets undecodable bytes beside a genuine U+FFFD, which they resemble when displayed, and
        // the Kelvin sign beside "k" and "K".
        QTest::newRow("beyond 16 bits and not UTF-8") << QList<QByteArray>{
            "a\xf0\x90\x90\x80", "a\xf0\x90\x90\xa8", "a\xff", "a\xfe", "a\xef\xbf\xbd", "a\xe2\x84\xaa", "ak", "aK"};
        // The literals are split because "\x01b" would be read as one escape, 0x1b. Two names are
        // shown as "a?b" and belong between "a?a" and "a?c", which contain a real question mark.
        QTest::newRow("control characters shown as ?") << QList<QByteArray>{"a\x01"
                                                                            "b",
                                                                            "a?c", "a?a",
                                                                            "a\x7f"
                                                                            "b"};
    }

    void sortWindows()
    {
        QFETCH(QList<QByteArray>, names);
        listsAsPlainSort(names);
    }

    // A few thousand varied names give the order of a plain stable sort.
    void sameOrderAsPlainSort()
    {
        // The longest stem has 14 bytes and up to 19 pieces of at most 4 bytes follow, so a name
        // stays within 90 bytes, far below the limit of 255.
        const QList<QByteArray> stems{
            "", "file00", "FILE00", "abcdefgh", "abcdefg\xc3\xa9", "IMG_2024_0101_", "r\xc3\xa9sum\xc3\xa9", "x\xff"};
        // "@", "[", "`" and "{" are the direct neighbours of the ASCII letters, so a case folding
        // off by one would move them. The long s and the Kelvin sign fold to plain "s" and "k"
        // from outside ASCII.
        const QList<QByteArray> pieces{"a",
                                       "A",
                                       "z",
                                       "Z",
                                       "0",
                                       "9",
                                       "_",
                                       " ",
                                       ".",
                                       "\xc3\xa9",
                                       "\xc3\x89",
                                       "\xc5\xbf",
                                       "s",
                                       "S",
                                       "k",
                                       "K",
                                       "~",
                                       "\x01",
                                       "\xe2\x84\xaa",
                                       "\xf0\x90\x90\x80",
                                       "\xf0\x90\x90\xa8",
                                       "\xfe",
                                       "\xc3\x9f",
                                       "ss",
                                       "@",
                                       "[",
                                       "`",
                                       "{"};
        const QList<QByteArray> names = randomNames(stems, pieces, 20, 15);
        listsAsPlainSort(names);
    }

    // A folder big enough for its sort to be shared among threads gives the
    // order of a plain sort too, whether all first keys are ASCII or one name
    // makes them all wide.
    void manyNamesSortedInRanges_data()
    {
        QTest::addColumn<QList<QByteArray>>("stems");
        QTest::newRow("ASCII first keys, few of them")
            << QList<QByteArray>{"file00", "FILE00", "IMG_2024_0101_", "abcdefgh", "b"};
        QTest::newRow("a name not ASCII in its first units")
            << QList<QByteArray>{"file00", "abcdefg\xc3\xa9", "r\xc3\xa9sum\xc3\xa9", "x\xff", "b"};
    }

    void manyNamesSortedInRanges()
    {
        QFETCH(QList<QByteArray>, stems);
        const QList<QByteArray> pieces{"a", "A", "z", "0", "9", "_", ".", "\xc3\xa9", "k", "K", "\xf0\x90\x90\x80"};
        // 30000 names, ten times the default, to reach the size at which the work is shared.
        const QList<QByteArray> names = randomNames(stems, pieces, 12, 31, 30000);
        const FolderOfFiles folder(names);
        // Read in the C locale alone, unlike listsAsPlainSort(), which goes through three.
        QCOMPARE(readFileList(folder.path(), u"*.*"_s, QLocale::c()).toStringList(),
                 sortedPlainly(names, QLocale::c()));
    }

    void subfolders()
    {
        const QString folder = m_root.filePath(u"folders"_s);
        QVERIFY(QDir().mkdir(folder));
        // ".hidden" must not show up in any of the lists below.
        for (const char *name : {"docs", "Docs", "b", "A", ".hidden", "sub\nline", "été"})
            makeFolder(folder, name);
        // The link to a folder is listed by its own name; the broken link and the file belong to
        // the other side and are absent.
        makeLink(folder, "link", "b");
        makeLink(folder, "broken", "nowhere");
        makeFile(folder, "file");
        // "Docs" and "docs" compare equal: on a case-insensitive volume the
        // first by bytes stays, on a case-sensitive one both, in byte order.
        // The names are those on disk, newline included, sorted as shown.
        QCOMPARE(readSubfolders(folder, Qt::CaseSensitive, QLocale::c()),
                 (QStringList{u"A"_s, u"b"_s, u"Docs"_s, u"docs"_s, u"link"_s, u"sub\nline"_s, u"été"_s}));
        // "docs" is dropped in favour of "Docs", whose bytes sort first.
        QCOMPARE(readSubfolders(folder, Qt::CaseInsensitive, QLocale::c()),
                 (QStringList{u"A"_s, u"b"_s, u"Docs"_s, u"link"_s, u"sub\nline"_s, u"été"_s}));
        // In French "été" sorts between "Docs" and "link"; in the C locale it came after all the
        // ASCII names.
        QCOMPARE(readSubfolders(folder, Qt::CaseInsensitive, QLocale(u"fr_FR"_s)),
                 (QStringList{u"A"_s, u"b"_s, u"Docs"_s, u"été"_s, u"link"_s, u"sub\nline"_s}));
    }

    void missingFolder()
    {
        const QString missing = m_root.filePath(u"missing"_s);
        QVERIFY(readFileList(missing, u"*.*"_s).isEmpty());
        QVERIFY(readSubfolders(missing, Qt::CaseSensitive).isEmpty());
        // A path that is a file and not a folder gives an empty list too, not an exception.
        QVERIFY(readFileList(m_masks + u"/README"_s, u"*.*"_s).isEmpty());
    }

    // A folder removed after its first batch of entries was read: the system
    // fails the next batch, and the reading is an error, not the part read.
    void readingCutShort_data()
    {
        QTest::addColumn<bool>("subfolders");
        // An empty optional means that no file list is asked for, as in the row for subfolders
        // alone.
        QTest::addColumn<std::optional<QString>>("mask");
        QTest::newRow("file list") << false << std::optional(u"*.*"_s);
        QTest::newRow("subfolders") << true << std::optional<QString>();
        QTest::newRow("both") << true << std::optional(u"*.txt"_s);
    }

    void readingCutShort()
    {
        QFETCH(bool, subfolders);
        QFETCH(std::optional<QString>, mask);
        // All rows use the same path. That works because the hook removes the folder in the row
        // before; if it did not, mkdir would fail here.
        const QString folder = m_root.filePath(u"removed-while-read"_s);
        QVERIFY(QDir().mkdir(folder));
        // More entries than one batch holds.
        constexpr int Count = 4000;
        for (int i = 0; i < Count; ++i)
            makeFile(folder, "fichier-" + QByteArray::number(i) + ".txt");
        makeFolder(folder, "dossier");
        // Counts the calls of the hook. The check at the end wants exactly 1, which shows that no
        // second batch was delivered after the removal.
        int batches = 0;
        const ReadBatchHook removeFolder([&] {
            // The folder is removed at the first call only, when the reader has it open and still
            // has entries to fetch.
            if (++batches == 1)
                QVERIFY(QDir(folder).removeRecursively());
        });
        try {
            readFolderLists(folder, subfolders, mask, Qt::CaseSensitive, QLocale::c());
            // Reached if no exception came, which would mean that a partial list was taken for the
            // whole.
            QFAIL("the reading cut short gave a list");
        } catch (const EInOutError &error) {
            // 2 is ENOENT, the system's code for an entry that does not exist, and the message has
            // to match it.
            QCOMPARE(error.ErrorCode(), 2);
            QCOMPARE(error.Message(), Messages::fileNotFound());
        }
        QCOMPARE(batches, 1);
    }

    // What cannot be read gives nothing and no error; as root every folder can
    // be read, so the check runs as "nobody".
    void unreadableFolder()
    {
        const QString locked = m_root.filePath(u"locked"_s);
        QVERIFY(QDir().mkdir(locked));
        // The contents are made before the rights are taken away, since an ordinary user could not
        // add them afterwards.
        makeFile(locked, "secret.txt");
        makeFolder(locked, "inner");
        // The user "nobody" has to get through the parent folder; otherwise the lists would be
        // empty for a reason other than the rights of "locked".
        QCOMPARE(::chmod(encoded(m_root.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(encoded(locked).constData(), 0000), 0);
        const QString readable = m_masks;
        // Three checks in one result. The last is a control: a process that could read nothing at
        // all would pass the first two, but it must also find README in the shared folder.
        const int result = runUnprivileged([&] {
            return readFileList(locked, u"*.*"_s).isEmpty() && readSubfolders(locked, Qt::CaseSensitive).isEmpty()
                && readFileList(readable, u"README"_s).size() == 1;
        });
        // Restored before the skip or the comparison can leave the test, so that the temporary
        // folder can be cleared even without root rights.
        QCOMPARE(::chmod(encoded(locked).constData(), 0755), 0);
        // A negative result means the check could not be run, which is different from 0, a check
        // that ran and failed.
        if (result < 0)
            QSKIP("cannot run as an unprivileged user here");
        QCOMPARE(result, 1);
    }
};

// Runs with a core application and no display, as the tests need only the file system.
QTEST_GUILESS_MAIN(TestFolderReader)
#include "tst_folderreader.moc"
