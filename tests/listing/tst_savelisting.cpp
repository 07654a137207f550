// SPDX-License-Identifier: MIT
#include "listing/core/SaveListing.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ReachableProgram.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Tests saveListing by looking at what a save leaves on disk: bytes, owner, group, mode, link
// count, inode and folder entries. Tests that need no particular user call it directly and catch
// its exceptions. The others prepare files, run a helper program as the chosen user through
// saveAs, and read back its exit code and message. A typical test builds the folder, records
// state, inode and entries, saves, then compares; an equal inode means written in place, a new one
// means replaced. Setup that needs root or a mount skips the test when it is not available.
bool isRoot()
{
    return geteuid() == 0;
}

// Gives a marker instead of an empty array when the file cannot be opened, so a missing file does
// not pass for an empty one and the failed comparison shows why.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Creates the file or empties an old one first. The QFile is closed on return, so callers can
// change the rights or read the file back straight afterwards.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives a file or folder to owner and group with mode; the mode comes last, as
// a change of owner clears the set-group-ID bit.
bool give(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    // lchown acts on a symbolic link itself while chmod follows it, so for a link the owner goes
    // to the link and the mode to the file it leads to.
    return lchown(native.constData(), owner, group) == 0 && chmod(native.constData(), mode) == 0;
}

// Root writes read-only files and folders; the cases that depend on access
// rights run the save as nobody instead.
bool handToWriter(const QString &path, bool writable)
{
    const QByteArray native = QFile::encodeName(path);
    // As root, a path meant to be read-only stays with root, so the modes below leave nobody with
    // read access alone. Without root the test's own user is the writer and no change of owner is
    // needed.
    if (isRoot() && writable && chown(native.constData(), Nobody.uid, Nobody.gid) != 0)
        return false;
    // A folder keeps its execute bits even when read-only: the writer must still get to the file
    // inside, and only creating, renaming or removing entries is refused.
    const mode_t mode = QFileInfo(path).isDir() ? (writable ? 0755 : 0555) : (writable ? 0644 : 0444);
    return chmod(native.constData(), mode) == 0;
}

// What stays of a file when its content is rewritten, even by a replacement.
struct FileState
{
    // The order of these fields is the order in which stateOf fills them by position.
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    bool operator==(const FileState &) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints both states when they
// differ; without it a failure would not say which field changed.
char *toString(const FileState &state)
{
    return QTest::toString(QString::asprintf("owner %u, group %u, mode %o, %u links", unsigned(state.owner),
                                             unsigned(state.group), unsigned(state.mode), unsigned(state.links)));
}

// stat follows symbolic links, so this describes the file at the end of a link. A missing file
// gives a state of zeros.
FileState stateOf(const QString &path)
{
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // The mask drops the file type and keeps the permissions with the set-user-ID, set-group-ID
    // and sticky bits, so a save that loses one of those is noticed too.
    return {status.st_uid, status.st_gid, status.st_mode & 07777, status.st_nlink};
}

// Follows links as stateOf does, and gives 0 when there is no such file.
ino_t inodeOf(const QString &path)
{
    struct stat status;
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

QStringList entriesOf(const QString &folder)
{
    // Hidden brings in temporary files whose names begin with a dot, and System brings in dangling
    // links and device nodes. The list comes sorted by name, so two calls can be compared
    // directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Outcome
{
    // A real exit code is 0 or more, so -1 sets apart a helper that never ran to its end from one
    // that refused the save.
    int exitCode = -1;
    QString message;
};

// Exit code of the helper when it could not take on the user.
constexpr int NoSuchUser = 77;

// Saves count bytes 'n' at path in a child process, run as user when the test
// runs as root and as the test's own user otherwise. The exit code stays -1
// and the message says why when the helper cannot be reached by user.
Outcome saveAs(const TestUser &user, const QString &path, qsizetype count)
{
    // Made at the first save and kept for the later ones. An empty path means that there is no
    // helper to run, and why() then becomes the message.
    static const ReachableProgram helper(QString::fromLocal8Bit(SAVELISTING_HELPER));
    if (helper.path().isEmpty())
        return {-1, helper.why()};
    QProcess process;
    if (isRoot()) {
        // The modifier runs in the child between fork and exec, so the change of user never
        // touches the test process. _exit leaves at once, without running the exit handlers and
        // buffers copied from the parent.
        process.setChildProcessModifier([&user] {
            if (!becomeUser(user))
                ::_exit(NoSuchUser);
        });
    }
    process.start(helper.path(), QStringList{path, QString::number(count)});
    // Covers a helper that did not start, crashed or ran for more than 60 seconds; each gives -1
    // with the reason.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, u"the helper did not end normally: "_s + process.errorString()};
    // The tests expect 0 for a save that worked, 1 where the file could not be created or opened,
    // and 2 where writing failed. The text on standard output is the exception's message, empty
    // after success.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// A file system mounted at a folder for one test, unmounted when it ends.
class Mount
{
public:
    Mount(const char *source, const QString &path, const char *type, unsigned long flags, const char *options)
        : m_path(QFile::encodeName(path))
    {
        // A refused mount is only remembered; callers ask mounted() and skip the test.
        m_mounted = mount(source, m_path.constData(), type, flags, options) == 0;
    }
    // Runs when the test function returns, also after a failed check or a skip, and so before
    // cleanup() takes the folder away. MNT_DETACH takes the mount out of the tree even if
    // something still has a file open on it.
    ~Mount()
    {
        if (m_mounted)
            umount2(m_path.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time. mountSmallDisk can still return a Mount
    // by value, because the object is built directly in the caller's variable.
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// A RAM disk of 64 KiB.
Mount mountSmallDisk(const QString &path)
{
    return Mount("tmpfs", path, "tmpfs", 0, "size=64k,mode=0755");
}

// Fills the rest of the disk at folder.
void fillDisk(const QString &folder)
{
    QFile filler(folder + u"/filler"_s);
    // Asks for the disk's whole 64 KiB although the old listing already takes some of it, so the
    // write is expected to fall short. Its result is ignored: what counts is that no space is
    // left.
    if (filler.open(QIODevice::WriteOnly))
        filler.write(QByteArray(64 * 1024, 'f'));
}

// Larger than the page the old file frees when emptied, smaller than what the
// file device keeps in its buffer before it writes: the failure comes with the flush.
constexpr qsizetype ListingSize = 10 * 1024;

} // namespace

// Each test function, and each row of its data, works in a temporary folder of its own, so files,
// links and rights left by one case cannot affect the next.
class TestSaveListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsNewFile();
    void saveNoLongerWantedChangesNothing_data();
    void saveNoLongerWantedChangesNothing();
    void replacesLongerFile();
    void folderGone();
    void targetIsFolder();
    void accessRights_data();
    void accessRights();
    void fullDiskKeepsOldFile();
    void keepsTheFile_data();
    void keepsTheFile();
    void fullDiskLosesNothing_data();
    void fullDiskLosesNothing();
    void refusedRenameWritesInPlace();
    void inPlaceWithoutFallocate_data();
    void inPlaceWithoutFallocate();
    void extendedAttributesKept();
    void deviceIsWrittenNotReplaced_data();
    void deviceIsWrittenNotReplaced();
    void linksInSharedFolders_data();
    void linksInSharedFolders();
    void writeOnlyFileIsNotWrittenInPlace();

private:
    // Held by pointer so that init() can make a new folder and cleanup() can drop it at a set
    // moment, after the rights are restored.
    std::unique_ptr<ReachableTemporaryDir> m_dir;
    // Only builds the name inside the test's folder; nothing is created.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestSaveListing::init()
{
    m_dir = std::make_unique<ReachableTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The writer must reach the folders made inside.
    QVERIFY(QFile::setPermissions(m_dir->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
}

void TestSaveListing::cleanup()
{
    // Without root, folders left read-only would block the removal.
    QDirIterator it(m_dir->path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Removing an entry needs write access to its folder, not to the entry, so only folders get
    // their rights back; read-only files need nothing.
    while (it.hasNext())
        chmod(QFile::encodeName(it.next()).constData(), 0755);
    m_dir.reset();
}

// The bytes must arrive unchanged, with neither the CR LF pairs nor the missing last line end
// altered.
void TestSaveListing::createsNewFile()
{
    const QString target = path(u"listing.txt"_s);
    saveListing(target, QByteArrayLiteral("Liste\r\n \r\na.txt"));
    QCOMPARE(readAll(target), QByteArrayLiteral("Liste\r\n \r\na.txt"));

    // A listing is an ordinary file of the user, not a private temporary one.
    const QString sibling = path(u"sibling.txt"_s);
    // A file written the plain way gets its rights from the umask in force, so comparing with it
    // avoids fixing a mode that would depend on the machine.
    QVERIFY(writeFile(sibling, "x"));
    QCOMPARE(QFileInfo(target).permissions(), QFileInfo(sibling).permissions());
    // The listing and its sibling make two; a temporary file left behind, hidden or not, would
    // make three.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestSaveListing::saveNoLongerWantedChangesNothing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("hardLink");
    // A null array, unlike an empty one, means that no file exists before the save.
    QTest::newRow("new file") << QByteArray() << false;
    QTest::newRow("replaced file") << QByteArray("old text") << false;
    // The second name is what brings about writing in place: a replacement would part the two
    // names.
    QTest::newRow("file written in place") << QByteArray("old text") << true;
}

// The user gave up waiting before the listing took its place: the folder
// stays as it was, without a temporary file.
void TestSaveListing::saveNoLongerWantedChangesNothing()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, hardLink);
    const QString target = path(u"listing.txt"_s);
    if (!before.isNull())
        QVERIFY(writeFile(target, before));
    if (hardLink)
        QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(path(u"other"_s)).constData()) == 0);
    const QStringList entries = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    int asked = 0;
    // The callback counts its calls and returns false, which means that the listing is no longer
    // wanted. The save must then return quietly, without an exception.
    saveListing(target, QByteArrayLiteral("Liste\r\n"), [&asked] { return ++asked, false; });
    // One question only: asking twice could give two different answers within one save.
    QCOMPARE(asked, 1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    if (!before.isNull())
        QCOMPARE(readAll(target), before);
}

// With 5000 old bytes and 3 new ones, a save that failed to shorten the file would leave 4997 old
// bytes behind the text.
void TestSaveListing::replacesLongerFile()
{
    const QString target = path(u"listing.txt"_s);
    QVERIFY(writeFile(target, QByteArray(5000, 'o')));
    saveListing(target, QByteArrayLiteral("new"));
    QCOMPARE(readAll(target), QByteArrayLiteral("new"));
}

void TestSaveListing::folderGone()
{
    const QString folder = path(u"gone"_s);
    // Making the folder and removing it again proves that the place itself is writable, so the
    // missing folder is the only reason for the failure.
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir().rmdir(folder));
    const QString target = folder + u"/listing.txt"_s;
    try {
        saveListing(target, "x");
        QFAIL("saved into a missing folder");
    } catch (const EFCreateError &e) {
        QCOMPARE(e.Message(), u"Impossible de créer le fichier "_s + target);
    }
    // The save must not make the missing folder itself.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestSaveListing::targetIsFolder()
{
    const QString target = path(u"listing.txt"_s);
    QVERIFY(QDir().mkdir(target));
    // The file inside shows afterwards that the folder was neither emptied nor moved away.
    QVERIFY(writeFile(target + u"/inside"_s, "kept"));
    try {
        saveListing(target, "x");
        QFAIL("replaced a folder");
    } catch (const EFCreateError &e) {
        QCOMPARE(e.Message(), u"Impossible de créer le fichier "_s + target);
    }
    QCOMPARE(readAll(target + u"/inside"_s), QByteArrayLiteral("kept"));
}

void TestSaveListing::accessRights_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<int>("exitCode");

    // A rename needs write access to the folder only, so a replacement would get past the file's
    // read-only mode here. The save is expected to respect that mode and refuse.
    QTest::newRow("read-only file in a writable folder") << true << true << false << 1;
    QTest::newRow("read-only file in a read-only folder") << false << true << false << 1;
    // There is no file in this case, so the fileWritable value is not used.
    QTest::newRow("new file in a read-only folder") << false << false << false << 1;
    // No temporary file can be made in this folder, which leaves writing into the existing file as
    // the only way.
    QTest::newRow("writable file in a read-only folder: written in place") << false << true << true << 0;
    QTest::newRow("writable file in a writable folder") << true << true << true << 0;
}

void TestSaveListing::accessRights()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileExists);
    QFETCH(bool, fileWritable);
    QFETCH(int, exitCode);

    const QString folder = path(u"folder"_s);
    const QString target = folder + u"/listing.txt"_s;
    // Longer than the 10 bytes saved later, so an old tail left in the file would show.
    const QByteArray old(3000, 'o');
    QVERIFY(QDir().mkdir(folder));
    if (fileExists) {
        QVERIFY(writeFile(target, old));
        QVERIFY(handToWriter(target, fileWritable));
    }
    // The folder's rights come last: without root, a folder already closed would refuse the file
    // made above.
    QVERIFY(handToWriter(folder, folderWritable));

    const Outcome outcome = saveAs(Nobody, target, 10);
    QVERIFY2(outcome.exitCode >= 0, qPrintable(outcome.message));
    if (outcome.exitCode == NoSuchUser)
        QSKIP("cannot run as nobody here");
    QCOMPARE(outcome.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(outcome.message, QString());
        QCOMPARE(readAll(target), QByteArray(10, 'n'));
    } else {
        QCOMPARE(outcome.message, u"Impossible de créer le fichier "_s + target);
        QCOMPARE(QFileInfo::exists(target), fileExists);
        if (fileExists)
            QCOMPARE(readAll(target), old);
    }
    // The condition groups as (fileExists || exitCode == 0) ? 1 : 0. A new file in a read-only
    // folder gives 0 entries, the other rows give 1, and a leftover temporary file would raise
    // either count.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fileExists || exitCode == 0 ? 1 : 0);
}

void TestSaveListing::fullDiskKeepsOldFile()
{
    const QString disk = path(u"disk"_s);
    QVERIFY(QDir().mkdir(disk));
    const Mount smallDisk = mountSmallDisk(disk);
    if (!smallDisk.mounted())
        QSKIP("cannot mount a RAM disk here");

    const QString target = disk + u"/listing.txt"_s;
    QVERIFY(writeFile(target, "old listing"));
    // The old listing must be on the disk before it is filled, as afterwards there is no room for
    // it.
    fillDisk(disk);
    try {
        saveListing(target, QByteArray(ListingSize, 'n'));
        QFAIL("wrote more than the disk holds");
    } catch (const EWriteError &e) {
        QCOMPARE(e.Message(), u"Erreur d'écriture dans le flux"_s);
    }
    QCOMPARE(readAll(target), QByteArrayLiteral("old listing"));
    // The list is sorted by name and would also show a half-written temporary file. The extra
    // parentheses keep the macro from splitting the braces at the comma.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"listing.txt"_s}));
}

namespace {

// The users that save, each against files of its own and of the others.
struct Saver
{
    const char *name;
    const TestUser *user;
};
// Data rows store an index into this table, and linksInSharedFolders_data writes the indexes 0, 1
// and 2 by hand, so the order must stay as it is.
const Saver Savers[] = {{"root", &Root}, {"nobody", &Nobody}, {"daemon", &Daemon}};

// Someone else than saver, for files that saver does not own.
const TestUser &otherThan(const TestUser &saver)
{
    // Root and nobody get daemon, daemon gets nobody, so the result is never the saver itself.
    return saver.uid == Daemon.uid ? Nobody : Daemon;
}

// keepsTheFile builds each of these with the owners and modes noted here. fullDiskLosesNothing
// uses only OwnFile and StickyFolder, and gives the file mode 666 in both.
enum class Setup {
    OwnFile, // the saver's file in the saver's folder
    StickyFolder, // another user's file, mode 666, in a sticky folder open to all
    GroupShared, // daemon's file of group nogroup, mode 660, in a folder of that group
    HardLinks, // the saver's file with a second name
    SymbolicLink, // a symbolic link to the saver's file
    ReadOnly, // the saver's file, mode 444
};

const QByteArray OldContent(3000, 'o');
const QString SecondName = u"second.txt"_s;
// A bare name, so the link made from it is relative and leads to a file in the link's own folder.
const QString LinkTarget = u"target.txt"_s;

} // namespace

void TestSaveListing::keepsTheFile_data()
{
    QTest::addColumn<int>("saver");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("sameInode");

    for (int i = 0; i < int(std::size(Savers)); ++i) {
        const bool root = Savers[i].user == &Root;
        const bool daemon = Savers[i].user == &Daemon;
        // Starts a row named after the saver, such as "nobody: read-only file", and fills in the
        // saver column; the returned reference lets the caller add the other three.
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", Savers[i].name, name) << i; };
        row("own file: replaced") << Setup::OwnFile << 0 << false;
        // The same inode is expected for root as well, although the sticky bit would not stop root
        // from renaming over the file.
        row("another user's 666 file in a sticky folder") << Setup::StickyFolder << 0 << true;
        // daemon owns that file and belongs to its group: nothing tells its replacement apart.
        row("group-shared 660 file") << Setup::GroupShared << 0 << !daemon;
        row("file with two hard links") << Setup::HardLinks << 0 << true;
        row("symbolic link to a file") << Setup::SymbolicLink << 0 << true;
        // Root may write any file.
        row("read-only file") << Setup::ReadOnly << (root ? 0 : 1) << !root;
    }
}

void TestSaveListing::keepsTheFile()
{
    QFETCH(int, saver);
    QFETCH(Setup, setup);
    QFETCH(int, exitCode);
    QFETCH(bool, sameInode);

    if (!isRoot())
        QSKIP("handing files to other users needs root");
    const TestUser &user = *Savers[saver].user;
    const TestUser &other = otherThan(user);
    const QString folder = path(u"folder"_s);
    const QString target = folder + u"/listing.txt"_s;
    // The file that holds the content. It differs from target only for a symbolic link, where
    // target is the link and the checks must look at what it leads to.
    QString file = target;
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(give(folder, user.uid, user.gid, 0755));
    switch (setup) {
    case Setup::OwnFile:
    case Setup::HardLinks:
        QVERIFY(writeFile(file, OldContent));
        // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a
        // replacement that did not take over the old mode would be noticed.
        QVERIFY(give(file, user.uid, user.gid, setup == Setup::OwnFile ? 0640 : 0644));
        if (setup == Setup::HardLinks)
            QCOMPARE(
                link(QFile::encodeName(file).constData(), QFile::encodeName(folder + u'/' + SecondName).constData()),
                0);
        break;
    case Setup::StickyFolder:
        // Takes the folder back from the saver: in a sticky folder only the owner of a file, the
        // owner of the folder or root may rename or remove that file.
        QVERIFY(give(folder, 0, 0, 01777));
        QVERIFY(writeFile(file, OldContent));
        QVERIFY(give(file, other.uid, other.gid, 0666));
        break;
    case Setup::GroupShared:
        // No set-group-ID bit on the folder: a replacement gets the group from the save itself.
        QVERIFY(give(folder, 0, Nobody.gid, 0770));
        QVERIFY(writeFile(file, OldContent));
        // The three savers reach this file by different rights: daemon as its owner, nobody
        // through the group, root through its privilege.
        QVERIFY(give(file, Daemon.uid, Nobody.gid, 0660));
        break;
    case Setup::SymbolicLink:
        file = folder + u'/' + LinkTarget;
        QVERIFY(writeFile(file, OldContent));
        QVERIFY(give(file, user.uid, user.gid, 0644));
        QVERIFY(QFile::link(LinkTarget, target));
        // The link itself goes to the saver, while the mode passes through it to target.txt. This
        // comes before the state is recorded, so the comparison already counts with it.
        QVERIFY(give(target, user.uid, user.gid, 0777));
        break;
    case Setup::ReadOnly:
        QVERIFY(writeFile(file, OldContent));
        QVERIFY(give(file, user.uid, user.gid, 0444));
        break;
    }
    // Recorded after the last change of owner or mode, so any later difference comes from the
    // save.
    const FileState before = stateOf(file);
    const ino_t inode = inodeOf(file);
    const QStringList entries = entriesOf(folder);

    const Outcome outcome = saveAs(user, target, 10);
    QVERIFY2(outcome.exitCode >= 0, qPrintable(outcome.message));
    if (outcome.exitCode == NoSuchUser)
        QSKIP("cannot run as another user here");
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.message, exitCode == 0 ? QString() : u"Impossible de créer le fichier "_s + target);
    QCOMPARE(readAll(file), exitCode == 0 ? QByteArray(10, 'n') : OldContent);
    // Owner, group, mode and link count must match even where the file was replaced, not only
    // where it was written in place.
    QCOMPARE(stateOf(file), before);
    // Checked in both directions: a row with sameInode false fails if the file was written in
    // place, not just if the content is wrong.
    QCOMPARE(inodeOf(file) == inode, sameInode);
    QCOMPARE(entriesOf(folder), entries);
    // Both names must show the new text; a replacement would have left the old text under the
    // second name.
    if (setup == Setup::HardLinks)
        QCOMPARE(readAll(folder + u'/' + SecondName), QByteArray(10, 'n'));
    if (setup == Setup::SymbolicLink)
        QCOMPARE(QFile::symLinkTarget(target), folder + u'/' + LinkTarget);
}

void TestSaveListing::fullDiskLosesNothing_data()
{
    QTest::addColumn<int>("saver");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("folderWritable");

    for (int i = 0; i < int(std::size(Savers)); ++i) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", Savers[i].name, name) << i; };
        row("own file, replaced") << Setup::OwnFile << true;
        row("another user's file in a sticky folder, written in place") << Setup::StickyFolder << true;
        // Root can create files in a folder of mode 0555, so for root this setup would not lead to
        // writing in place.
        if (Savers[i].user != &Root)
            row("own file in a folder closed to new files, written in place") << Setup::OwnFile << false;
    }
}

void TestSaveListing::fullDiskLosesNothing()
{
    QFETCH(int, saver);
    QFETCH(Setup, setup);
    QFETCH(bool, folderWritable);

    if (!isRoot())
        QSKIP("mounting a RAM disk needs root");
    const TestUser &user = *Savers[saver].user;
    // In the sticky folder the file belongs to someone else, which keeps the saver from replacing
    // it; its mode 666 still lets the saver write into it.
    const TestUser &owner = setup == Setup::OwnFile ? user : otherThan(user);
    const QString disk = path(u"disk"_s);
    QVERIFY(QDir().mkdir(disk));
    const Mount smallDisk = mountSmallDisk(disk);
    if (!smallDisk.mounted())
        QSKIP("cannot mount a RAM disk here");
    if (setup == Setup::StickyFolder)
        QVERIFY(give(disk, 0, 0, 01777));
    else
        QVERIFY(give(disk, user.uid, user.gid, folderWritable ? 0755 : 0555));

    const QString target = disk + u"/listing.txt"_s;
    QVERIFY(writeFile(target, "old listing"));
    QVERIFY(give(target, owner.uid, owner.gid, 0666));
    fillDisk(disk);
    const FileState before = stateOf(target);
    const ino_t inode = inodeOf(target);
    const QStringList entries = entriesOf(disk);

    const Outcome outcome = saveAs(user, target, ListingSize);
    QVERIFY2(outcome.exitCode >= 0, qPrintable(outcome.message));
    if (outcome.exitCode == NoSuchUser)
        QSKIP("cannot run as another user here");
    // Opening must succeed and writing must fail: 2 stands for the write error, where 1 would mean
    // that the save was refused earlier.
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.message, u"Erreur d'écriture dans le flux"_s);
    QCOMPARE(readAll(target), QByteArrayLiteral("old listing"));
    QCOMPARE(stateOf(target), before);
    // Holds for the replacing rows too: when the new text does not fit, the rename must not take
    // place and the old file stays under its name.
    QCOMPARE(inodeOf(target), inode);
    QCOMPARE(entriesOf(disk), entries);
}

void TestSaveListing::refusedRenameWritesInPlace()
{
    if (!isRoot())
        QSKIP("mounting over a file needs root");
    // A file mounted over the name, as containers do with single files: nothing
    // forbids the rename beforehand, yet it is refused.
    const QString source = path(u"source.txt"_s);
    const QString folder = path(u"folder"_s);
    const QString target = folder + u"/listing.txt"_s;
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(writeFile(source, OldContent));
    QVERIFY(writeFile(target, "covered"));
    // From here on the name target shows the file source.txt, and "covered" lies hidden beneath.
    // The kernel refuses to rename over a mount point. A bind mount takes no type or options,
    // hence the null pointers.
    const Mount bound(QFile::encodeName(source).constData(), target, nullptr, MS_BIND, nullptr);
    if (!bound.mounted())
        QSKIP("cannot mount over a file here");
    const FileState before = stateOf(target);
    const ino_t inode = inodeOf(target);
    const QStringList entries = entriesOf(folder);

    saveListing(target, QByteArray(5000, 'n'));
    // Reading through the other name proves that the bytes went into the mounted file and not into
    // the one it covers.
    QCOMPARE(readAll(source), QByteArray(5000, 'n'));
    QCOMPARE(stateOf(target), before);
    QCOMPARE(inodeOf(target), inode);
    QCOMPARE(entriesOf(folder), entries);
}

void TestSaveListing::inPlaceWithoutFallocate_data()
{
    QTest::addColumn<qsizetype>("length");

    // The old content has 3000 bytes, so 5000 makes the file grow and 10 makes it shrink; the
    // second case fails if the old tail is not cut off.
    QTest::newRow("longer text") << qsizetype(5000);
    QTest::newRow("shorter text") << qsizetype(10);
}

void TestSaveListing::inPlaceWithoutFallocate()
{
    QFETCH(qsizetype, length);

    if (!isRoot())
        QSKIP("mounting a RAM disk needs root");
    // ramfs has no fallocate.
    const QString disk = path(u"disk"_s);
    QVERIFY(QDir().mkdir(disk));
    const Mount ramDisk("ramfs", disk, "ramfs", 0, nullptr);
    if (!ramDisk.mounted())
        QSKIP("cannot mount a RAM disk here");
    const QString target = disk + u"/listing.txt"_s;
    const QString second = disk + u'/' + SecondName;
    QVERIFY(writeFile(target, OldContent));
    // The second name forces writing in place; without it root could simply replace the file, and
    // the missing fallocate would not matter.
    QCOMPARE(link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
    const ino_t inode = inodeOf(target);

    saveListing(target, QByteArray(length, 'n'));
    QCOMPARE(readAll(second), QByteArray(length, 'n'));
    QCOMPARE(inodeOf(target), inode);
}

void TestSaveListing::extendedAttributesKept()
{
    const QString target = path(u"listing.txt"_s);
    QVERIFY(writeFile(target, OldContent));
    const QByteArray native = QFile::encodeName(target);
    // The length 4 leaves out the terminating zero, so the stored value is the four letters alone.
    if (setxattr(native.constData(), "user.norvale", "kept", 4, 0) != 0)
        QSKIP("this file system keeps no user attributes");
    const ino_t inode = inodeOf(target);

    saveListing(target, QByteArray(10, 'n'));
    QCOMPARE(readAll(target), QByteArray(10, 'n'));
    // Eight zeroed bytes for a value of four: the rest ends the string for the QByteArray made
    // from it below.
    char value[8] = {};
    QCOMPARE(getxattr(native.constData(), "user.norvale", value, sizeof value), ssize_t(4));
    QCOMPARE(QByteArray(value), QByteArrayLiteral("kept"));
    // The attribute is kept because the file itself is: the save is expected to write in place
    // here, although the folder would allow a replacement.
    QCOMPARE(inodeOf(target), inode);
}

void TestSaveListing::deviceIsWrittenNotReplaced_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<unsigned>("minor");
    QTest::addColumn<bool>("fails");

    QTest::newRow("/dev/null") << u"/dev/null"_s << 3u << false;
    // On Linux both devices have major number 1. /dev/null, minor 3, accepts whatever is written;
    // /dev/full, minor 7, reports a full disk on each write.
    QTest::newRow("/dev/full") << u"/dev/full"_s << 7u << true;
}

void TestSaveListing::deviceIsWrittenNotReplaced()
{
    QFETCH(QString, device);
    QFETCH(unsigned, minor);
    QFETCH(bool, fails);

    // Root could replace the system's own node; it works on a node of its own.
    QString target = device;
    if (isRoot()) {
        // The node gets the device's bare name, null or full, in the test's own folder, so a save
        // that did replace it would not harm the system.
        target = path(QFileInfo(device).fileName());
        if (mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            QSKIP("cannot make a device node here");
    }

    bool failed = false;
    try {
        saveListing(target, QByteArray(100, 'n'));
    } catch (const EWriteError &e) {
        QCOMPARE(e.Message(), u"Erreur d'écriture dans le flux"_s);
        failed = true;
    }
    QCOMPARE(failed, fails);
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(target).constData(), &status), 0);
    // A replacement would have left a regular file under this name; type and device number
    // together show that the node is still the same device.
    QVERIFY(S_ISCHR(status.st_mode));
    QCOMPARE(status.st_rdev, makedev(1, minor));
}

void TestSaveListing::linksInSharedFolders_data()
{
    QTest::addColumn<int>("saver");
    QTest::addColumn<int>("linkOwner");
    QTest::addColumn<int>("folderOwner");
    QTest::addColumn<gid_t>("folderGroup");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<bool>("followed");

    // Indexes into Savers.
    const int root = 0;
    const int nobody = 1;
    const int daemon = 2;
    // Refused because three things come together: the folder is sticky and open to all, the link
    // is not the saver's, and it is not the folder owner's. Each row that is followed lacks at
    // least one of them.
    QTest::newRow("root through another user's link in a sticky folder open to all")
        << root << nobody << root << Root.gid << 01777 << false << false;
    QTest::newRow("daemon through another user's link in a sticky folder open to all")
        << daemon << nobody << root << Root.gid << 01777 << false << false;
    // Following this link would not overwrite anything but create a new file in the saver's
    // private folder.
    QTest::newRow("daemon through another user's dangling link in a sticky folder open to all")
        << daemon << nobody << root << Root.gid << 01777 << true << false;
    QTest::newRow("daemon through its own link in a sticky folder open to all")
        << daemon << daemon << root << Root.gid << 01777 << false << true;
    QTest::newRow("root through its own dangling link in a sticky folder open to all")
        << root << root << root << Root.gid << 01777 << true << true;
    // The link and the folder both belong to nobody, and whoever owns the folder controls its
    // entries anyway.
    QTest::newRow("daemon through the folder owner's link in a sticky folder open to all")
        << daemon << nobody << nobody << Nobody.gid << 01777 << false << true;
    // Mode 01770 gives others no access, so the folder is not open to all; daemon gets in through
    // the group.
    QTest::newRow("daemon through another user's link in a sticky folder of a group")
        << daemon << nobody << root << Nobody.gid << 01770 << false << true;
    QTest::newRow("daemon through another user's link in a folder open to all, not sticky")
        << daemon << nobody << root << Root.gid << 0777 << false << true;
}

// Another user may plant a link in a folder that everyone writes to, such as
// /tmp; the save follows it only where that user could not have made it
// point anywhere (the kernel's protected_symlinks rule), whatever the
// machine's own guard is set to. A link followed is kept, and what it leads
// to is written; a link refused changes nothing anywhere.
void TestSaveListing::linksInSharedFolders()
{
    QFETCH(int, saver);
    QFETCH(int, linkOwner);
    QFETCH(int, folderOwner);
    QFETCH(gid_t, folderGroup);
    QFETCH(int, folderMode);
    QFETCH(bool, dangling);
    QFETCH(bool, followed);

    if (!isRoot())
        QSKIP("links of other users need root");
    const TestUser &user = *Savers[saver].user;
    const QString shared = path(u"shared"_s);
    const QString privateFolder = path(u"private"_s);
    const QString file = privateFolder + u"/secret.txt"_s;
    const QString link = shared + u"/rapport.txt"_s;
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(give(shared, Savers[folderOwner].user->uid, folderGroup, mode_t(folderMode)));
    QVERIFY(QDir().mkdir(privateFolder));
    // The saver may write in this folder, so a refusal can only come from the link, not from
    // missing rights at its end.
    QVERIFY(give(privateFolder, user.uid, user.gid, 0755));
    if (!dangling) {
        QVERIFY(writeFile(file, OldContent));
        QVERIFY(give(file, user.uid, user.gid, 0644));
    }
    const QByteArray from = QFile::encodeName(file);
    const QByteArray at = QFile::encodeName(link);
    // A symbolic link belongs to whoever makes it, so it is made under the link owner's identity,
    // after the shared folder has its final rights.
    QCOMPARE(runAs(*Savers[linkOwner].user, [&] { return ::symlink(from.constData(), at.constData()) == 0; }), 1);
    const QStringList sharedEntries = entriesOf(shared);
    const QStringList privateEntries = entriesOf(privateFolder);

    const Outcome outcome = saveAs(user, link, 10);
    if (outcome.exitCode == NoSuchUser)
        QSKIP("cannot run as another user here");
    QCOMPARE(outcome.exitCode, followed ? 0 : 1);
    QCOMPARE(outcome.message, followed ? QString() : u"Impossible de créer le fichier "_s + link);
    QCOMPARE(QFile::symLinkTarget(link), file);
    // Neither a temporary file nor a file in the link's place may appear beside the link.
    QCOMPARE(entriesOf(shared), sharedEntries);
    if (followed) {
        QCOMPARE(readAll(file), QByteArray(10, 'n'));
        // For a dangling link that is followed, the save has created this file, and it must belong
        // to the saver.
        QCOMPARE(stateOf(file).owner, user.uid);
    } else {
        // For a refused dangling link this is the check that counts: a file created at its end
        // would show up as a new entry.
        QCOMPARE(entriesOf(privateFolder), privateEntries);
        if (!dangling)
            QCOMPARE(readAll(file), OldContent);
    }
}

// Written in place, a file keeps its old bytes until the new ones are
// confirmed; a file that this user may write but not read cannot keep them.
void TestSaveListing::writeOnlyFileIsNotWrittenInPlace()
{
    if (!isRoot())
        QSKIP("handing files to other users needs root");
    const QString folder = path(u"folder"_s);
    const QString target = folder + u"/listing.txt"_s;
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(give(folder, Nobody.uid, Nobody.gid, 0755));
    QVERIFY(writeFile(target, OldContent));
    // The folder is open to the saver, so a replacement would be possible; the second name rules
    // it out and leaves only writing in place, which must be refused here.
    QCOMPARE(link(QFile::encodeName(target).constData(), QFile::encodeName(folder + u'/' + SecondName).constData()), 0);
    // Mode 0222 lets nobody open the file for writing but not for reading. It is set after the
    // content is written, and the test itself can still read the file as root.
    QVERIFY(give(target, Nobody.uid, Nobody.gid, 0222));
    const QStringList entries = entriesOf(folder);

    const Outcome outcome = saveAs(Nobody, target, 10);
    if (outcome.exitCode == NoSuchUser)
        QSKIP("cannot run as another user here");
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.message, u"Impossible de créer le fichier "_s + target);
    QCOMPARE(readAll(target), OldContent);
    QCOMPARE(entriesOf(folder), entries);
}

// Runs with a QCoreApplication, which is enough for QProcess, so the test needs no display.
QTEST_GUILESS_MAIN(TestSaveListing)
#include "tst_savelisting.moc"
