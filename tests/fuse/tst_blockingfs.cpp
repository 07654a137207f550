// SPDX-License-Identifier: MIT
#include "tests/support/BlockingFs.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a held call is watched to stay held. Short: a held call never
// ends by itself, so a longer wait would prove nothing more.
constexpr int StillHeldMs = 200;

// Entries ending in "/" are folders, the others files. Tests that hold calls do so on or under
// share, and other/ is the folder asked while share is busy.
const QStringList ShareTree{u"share/"_s, u"share/a.txt"_s, u"other/"_s};

// The calls a test can start on its own thread. CreateFile covers a file that already exists too,
// since it opens with O_TRUNC.
enum class Call { ListFolder, Stat, CreateFile, StatFs };

// Runs one file-system call on path; its errno, 0 when it succeeded.
int runCall(Call call, const QByteArray &path)
{
    switch (call) {
    case Call::ListFolder: {
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return errno;
        // readdir() returns null both at the end of the folder and on failure, and sets errno only
        // on failure. Clearing it first tells the two apart.
        errno = 0;
        while (::readdir(dir)) {
        }
        // Kept before closedir(), which may change errno.
        const int error = errno;
        ::closedir(dir);
        return error;
    }
    case Call::Stat: {
        struct stat st;
        return ::stat(path.constData(), &st) == 0 ? 0 : errno;
    }
    case Call::CreateFile: {
        // The same flags serve a missing file and an existing one: the first is created, the
        // second emptied.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        // Only open and write decide the result; the error of the close is not reported. The close
        // still counts for timing, because a close that is held keeps this function from
        // returning.
        const int error = ::write(fd, "x\n", 2) == 2 ? 0 : errno;
        ::close(fd);
        return error;
    }
    case Call::StatFs: {
        struct statvfs st;
        return ::statvfs(path.constData(), &st) == 0 ? 0 : errno;
    }
    }
    return EINVAL;
}

// A call on a thread of its own, since a held call holds its thread inside
// the kernel. Declare it before the file system it uses, so that the file
// system is aborted before the thread is joined when a test fails.
class CallInThread
{
public:
    // The path is encoded on the calling thread and captured by value, so the new thread uses
    // nothing of the caller's string.
    CallInThread(Call call, const QString &path)
        : m_thread([this, call, bytes = QFile::encodeName(path)] {
              // The result is stored before the flag, so a reader that sees done() true also reads
              // the final result.
              m_result = runCall(call, bytes);
              m_done = true;
          })
    { }
    // Blocks until the call has returned, so a call still held must be released or aborted first.
    ~CallInThread() { m_thread.join(); }

    bool done() const { return m_done; }
    // -1 until the call has ended, which no errno equals; read it after done().
    int result() const { return m_result; }

private:
    // Both atomics are declared before the thread because members are initialised in order of
    // declaration: the thread may write to them as soon as it starts.
    std::atomic<bool> m_done{false};
    std::atomic<int> m_result{-1};
    std::thread m_thread;
};

// Writes bytes over the start of the file at path, syncs it when asked and
// closes it; the first call that failed and its errno ("write ENOSPC"), or
// "" when every call succeeded.
QString writeSyncClose(const QString &path, const QByteArray &bytes, bool sync)
{
    // Without O_CREAT and O_TRUNC the file must exist, and bytes beyond those written stay.
    // "NEWTXT" has 6 bytes, as many as "a.txt\n", so it replaces that content completely.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return u"open "_s + QString::fromLatin1(strerrorname_np(errno));
    QString failed;
    // A write may take fewer bytes than offered, so the rest is offered again. If 3 of 6 bytes are
    // taken, the next call offers the last 3, and an error there is the one reported.
    for (qsizetype done = 0; failed.isEmpty() && done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0)
            failed = u"write "_s + QString::fromLatin1(strerrorname_np(errno));
        else
            done += written;
    }
    // Skipped after a failed write, so that the first failure stays the one reported.
    if (failed.isEmpty() && sync && ::fsync(fd) != 0)
        failed = u"sync "_s + QString::fromLatin1(strerrorname_np(errno));
    // The file is closed whatever happened before, but an error here is recorded only when nothing
    // failed earlier.
    if (::close(fd) != 0 && failed.isEmpty())
        failed = u"close "_s + QString::fromLatin1(strerrorname_np(errno));
    return failed;
}

// A file that cannot be opened gives a marker text, so a comparison does not mistake it for an
// empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Asks the kernel's mount table and not the path itself, so it also works for a mount whose server
// no longer answers.
bool mountedAt(const QString &path)
{
    QFile mountInfo(u"/proc/self/mountinfo"_s);
    if (!mountInfo.open(QIODevice::ReadOnly))
        return false;
    // Fields in the table are separated by blanks. With one on either side, /tmp/a does not match
    // an entry for /tmp/ab.
    const QByteArray field = ' ' + QFile::encodeName(path) + ' ';
    return mountInfo.readAll().contains(field);
}

// The files and folders under root, relative to it, folders ending in "/".
QStringList walk(const QString &root)
{
    QStringList found;
    // Hidden and system entries are included, so anything unexpected that the server shows makes
    // the comparison fail.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        // Cuts the root and the slash after it: with root /tmp/m, /tmp/m/a/one.txt becomes
        // a/one.txt. The root must therefore not end in a slash.
        found.append(entry.filePath().mid(root.size() + 1) + (entry.isDir() ? u"/"_s : QString()));
    }
    // QDirIterator promises no order, so expected lists must be sorted as well.
    found.sort();
    return found;
}

// A FUSE server started without a fixture, as one of another test program
// or of an interrupted run; told to end when it goes out of scope.
struct LoneServer
{
    QProcess process;

    ~LoneServer()
    {
        // The end of its standard input is what tells the server to stop. The wait is bounded, so
        // a stuck server cannot hang the test.
        process.closeWriteChannel();
        process.waitForFinished(BlockingFs::answerTimeoutMs);
    }

    // True once the server has answered with a line containing "ready"; false when it stays silent
    // for the timeout or answers something else. The owner's process id goes into the server's
    // command line.
    bool start(const QString &mountPoint, qint64 owner)
    {
        const QStringList command = BlockingFs::serverCommand(mountPoint, owner);
        process.start(command.first(), command.mid(1));
        // The tree is sent as one line of JSON, here a single folder x, which a test later looks
        // for to see that the server still answers.
        process.write("[\"x/\"]\n");
        // Output can arrive in pieces, so this waits for a whole line and not just for the first
        // bytes.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(BlockingFs::answerTimeoutMs))
                return false;
        }
        return process.readLine().contains("ready");
    }
};

// Gives the id of a process that has just ended. The child leaves by _exit() to skip the exit
// handlers inherited from the test program, and waitpid() reaps it, since an unreaped child would
// still count as an existing process.
pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

// Tests of the BlockingFs fixture against real kernel calls. Those that hold a call share one
// order: block the path, start the call on its own thread, wait until it is held, then release or
// abort it.
class TestBlockingFs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a machine without the
    // device skips them instead of failing.
    void init()
    {
        if (!BlockingFs::deviceAvailable())
            QSKIP("/dev/fuse is absent: this machine offers no FUSE file systems");
    }

    void servesTheTreeAsked_data()
    {
        // tree is what mount() is given, listed what walk() must find, written in sorted order.
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("files and folders") << QStringList{u"a/"_s, u"a/one.txt"_s, u"b/"_s, u"top.txt"_s}
                                           << QStringList{u"a/"_s, u"a/one.txt"_s, u"b/"_s, u"top.txt"_s};
        // Only the file is asked for, yet x/ and x/y/ must be listed too.
        QTest::newRow("parent folders made on the way")
            << QStringList{u"x/y/z.txt"_s} << QStringList{u"x/"_s, u"x/y/"_s, u"x/y/z.txt"_s};
        QTest::newRow("blanks and accents")
            << QStringList{u"dossier partagé/liste des fichiers.txt"_s, u"élan.txt"_s}
            << QStringList{u"dossier partagé/"_s, u"dossier partagé/liste des fichiers.txt"_s, u"élan.txt"_s};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void servesTheTreeAsked()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, listed);
        BlockingFs fs;
        QVERIFY2(fs.mount(tree), qPrintable(fs.errorString()));
        QVERIFY(mountedAt(fs.mountPoint()));
        QCOMPARE(walk(fs.mountPoint()), listed);
        for (const QString &entry : listed) {
            if (entry.endsWith(u'/'))
                continue;
            QFile file(fs.path(entry));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QFileInfo(entry).fileName().toUtf8() + '\n');
        }
    }

    void heldCallGoesOnWhenReleased_data()
    {
        // blocked is the path given to block() and callPath the one the thread uses. They differ
        // where a block on a folder must hold a call made on something inside it.
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<int>("op");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("callPath");
        QTest::newRow("folder read") << u"share"_s << int(BlockingFs::ReadDir) << Call::ListFolder << u"share"_s;
        QTest::newRow("lookup of a file")
            << u"share/a.txt"_s << int(BlockingFs::Lookup) << Call::Stat << u"share/a.txt"_s;
        // To reach share/a.txt the kernel first looks up share, so the call is held there although
        // it names the file.
        QTest::newRow("lookup of a folder on the way")
            << u"share"_s << int(BlockingFs::Lookup) << Call::Stat << u"share/a.txt"_s;
        QTest::newRow("lookup of the root") << QString() << int(BlockingFs::Lookup) << Call::Stat << QString();
        QTest::newRow("new file in a folder")
            << u"share"_s << int(BlockingFs::Write) << Call::CreateFile << u"share/new.txt"_s;
        QTest::newRow("write over a file")
            << u"share/a.txt"_s << int(BlockingFs::Write) << Call::CreateFile << u"share/a.txt"_s;
        QTest::newRow("file system sizes") << u"share"_s << int(BlockingFs::StatFs) << Call::StatFs << u"share"_s;
        // Open and write go through in this row. runCall() never syncs, so its close is the call
        // that is held.
        QTest::newRow("close of a new file in a folder")
            << u"share"_s << int(BlockingFs::Sync) << Call::CreateFile << u"share/new.txt"_s;
    }

    void heldCallGoesOnWhenReleased()
    {
        QFETCH(QString, blocked);
        QFETCH(int, op);
        QFETCH(Call, call);
        QFETCH(QString, callPath);
        // Optional because the threads need the mounted path, while the objects must be declared
        // before fs to outlive it.
        std::optional<CallInThread> held;
        std::optional<CallInThread> later;
        BlockingFs fs;
        QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
        QVERIFY2(fs.block(blocked, BlockingFs::Op(op)), qPrintable(fs.errorString()));

        held.emplace(call, fs.path(callPath));
        // Shows that the call has arrived and is held. Without this step, done() being false could
        // merely mean that the thread had not started yet.
        QVERIFY2(fs.waitHeld(blocked, BlockingFs::Op(op)), qPrintable(fs.errorString()));
        QTest::qWait(StillHeldMs);
        QVERIFY(!held->done());

        QVERIFY2(fs.release(blocked), qPrintable(fs.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(held->done(), BlockingFs::answerTimeoutMs);
        QCOMPARE(held->result(), 0);

        // Released for good: the same call again is answered at once.
        later.emplace(call, fs.path(callPath));
        QTRY_VERIFY_WITH_TIMEOUT(later->done(), BlockingFs::answerTimeoutMs);
        QCOMPARE(later->result(), 0);
    }

    // Releasing some of the calls held on a path lets those go on; the
    // others stay held until they are released too.
    void releasingSomeCallsKeepsTheOthersHeld()
    {
        BlockingFs fs;
        QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
        // Two kinds of call are blocked on one path, so that they can be released one by one.
        QVERIFY2(fs.block(u"share"_s, BlockingFs::ReadDir | BlockingFs::StatFs), qPrintable(fs.errorString()));
        std::optional<CallInThread> sizes;
        sizes.emplace(Call::StatFs, fs.path(u"share"_s));
        QVERIFY2(fs.waitHeld(u"share"_s, BlockingFs::StatFs), qPrintable(fs.errorString()));

        QVERIFY2(fs.release(u"share"_s, BlockingFs::ReadDir), qPrintable(fs.errorString()));
        std::optional<CallInThread> listing;
        listing.emplace(Call::ListFolder, fs.path(u"share"_s));
        QTRY_VERIFY_WITH_TIMEOUT(listing->done(), BlockingFs::answerTimeoutMs);
        QCOMPARE(listing->result(), 0);
        // The listing has come and gone on the same folder, and the other call must still be
        // waiting.
        QVERIFY(!sizes->done());

        QVERIFY2(fs.release(u"share"_s, BlockingFs::StatFs), qPrintable(fs.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(sizes->done(), BlockingFs::answerTimeoutMs);
        QCOMPARE(sizes->result(), 0);
    }

    // A file's calls fail as the test asked, on the file named or on every
    // file of the folder named; other files answer.
    void failingCallsAnswerAsAsked_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<BlockingFs::Fault>("fault");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QByteArray>("content");
        // Fills the first three columns for share/a.txt and returns the row, to which the caller
        // appends sync, failed and content.
        const auto fault = [](const char *name, BlockingFs::Fault fault, qint64 room = 0) -> QTestData & {
            return QTest::newRow(name) << u"share/a.txt"_s << fault << room;
        };
        fault("write", BlockingFs::Fault::WriteFails) << false << u"write EIO"_s << QByteArray("a.txt\n");
        fault("close", BlockingFs::Fault::CloseFails) << false << u"close EIO"_s << QByteArray("NEWTXT");
        fault("sync", BlockingFs::Fault::SyncFails) << true << u"sync EIO"_s << QByteArray("NEWTXT");
        // The fault shows only when a sync is asked for, so writing and closing succeed.
        fault("sync failing, closed without one", BlockingFs::Fault::SyncFails)
            << false << QString() << QByteArray("NEWTXT");
        // The write itself succeeds; the loss shows in the error at close and in the old content
        // read back.
        fault("dropped at close", BlockingFs::Fault::DroppedAtClose)
            << false << u"close EIO"_s << QByteArray("a.txt\n");
        fault("dropped at sync", BlockingFs::Fault::DroppedAtClose) << true << u"sync EIO"_s << QByteArray("a.txt\n");
        // Room is 0, but the 6 new bytes replace 6 existing ones, so the file does not grow and
        // nothing fails.
        fault("no space, written over the file's own bytes", BlockingFs::Fault::NoSpace)
            << true << QString() << QByteArray("NEWTXT");
        // The new file starts empty, so 3 of the 6 bytes fit and "NEW" is what remains.
        QTest::newRow("no space after 3 bytes") << u"share/new.txt"_s << BlockingFs::Fault::NoSpace << qint64(3)
                                                << false << u"write ENOSPC"_s << QByteArray("NEW");
        QTest::newRow("every file of the folder") << u"share"_s << BlockingFs::Fault::CloseFails << qint64(0) << false
                                                  << u"close EIO"_s << QByteArray("NEWTXT");
        // The fault is set on b.txt while a.txt is written, which must not notice it.
        QTest::newRow("another file") << u"share/b.txt"_s << BlockingFs::Fault::WriteFails << qint64(0) << true
                                      << QString() << QByteArray("NEWTXT");
    }

    void failingCallsAnswerAsAsked()
    {
        QFETCH(QString, failing);
        QFETCH(BlockingFs::Fault, fault);
        QFETCH(qint64, room);
        QFETCH(bool, sync);
        QFETCH(QString, failed);
        QFETCH(QByteArray, content);
        BlockingFs fs;
        QVERIFY2(fs.mount({u"share/a.txt"_s, u"share/b.txt"_s}), qPrintable(fs.errorString()));
        // share/a.txt is written, or the new file named, made empty first.
        QString written = u"share/a.txt"_s;
        if (failing.endsWith(u"new.txt"_s)) {
            // Created before the fault is set, so that the fault meets only the calls of
            // writeSyncClose(), which needs an existing file.
            written = failing;
            QFile file(fs.path(written));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY2(fs.fail(failing, fault, room), qPrintable(fs.errorString()));
        QCOMPARE(writeSyncClose(fs.path(written), "NEWTXT", sync), failed);
        // Read back after the close, to check what the file system kept and not only what the
        // calls reported.
        QCOMPARE(contentOf(fs.path(written)), content);
    }

    // The kernel lets one call at a time into a folder of this file system
    // (the server turns parallel calls off), so other folders are asked.
    void otherFoldersAnswerWhileACallIsHeld()
    {
        std::optional<CallInThread> held;
        BlockingFs fs;
        QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
        QVERIFY2(fs.block(u"share"_s, BlockingFs::ReadDir), qPrintable(fs.errorString()));
        held.emplace(Call::ListFolder, fs.path(u"share"_s));
        QVERIFY2(fs.waitHeld(u"share"_s, BlockingFs::ReadDir), qPrintable(fs.errorString()));
        // entryList() sorts by name by default, hence other before share.
        QCOMPARE(QDir(fs.mountPoint()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{u"other"_s, u"share"_s}));
        // Only reading the folder is blocked, so asking for its attributes is answered. The call
        // is still held when the test ends, and closing fs is what frees it.
        QVERIFY(QFileInfo(fs.path(u"share"_s)).isDir());
        QVERIFY(QFileInfo(fs.path(u"other"_s)).isDir());
        QVERIFY(!held->done());
    }

    // Closing the fixture aborts as abort() does; a close that waited for the
    // held call would never return.
    void abortEndsHeldCall_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<Call>("call");
        QTest::addColumn<bool>("closeFixture");
        QTest::newRow("folder read") << int(BlockingFs::ReadDir) << Call::ListFolder << false;
        QTest::newRow("lookup") << int(BlockingFs::Lookup) << Call::Stat << false;
        QTest::newRow("fixture closed during a folder read") << int(BlockingFs::ReadDir) << Call::ListFolder << true;
    }

    void abortEndsHeldCall()
    {
        QFETCH(int, op);
        QFETCH(Call, call);
        QFETCH(bool, closeFixture);
        std::optional<CallInThread> held;
        // Held by pointer so that a row can destroy the fixture in the middle of the test, while
        // the call is still held.
        auto fs = std::make_unique<BlockingFs>();
        QVERIFY2(fs->mount(ShareTree), qPrintable(fs->errorString()));
        // Path and process id are taken now, because abort() clears the mount point and reset()
        // leaves no fixture to ask.
        const QString mountPoint = fs->mountPoint();
        const qint64 server = fs->serverProcessId();
        QVERIFY2(fs->block(u"share"_s, BlockingFs::Op(op)), qPrintable(fs->errorString()));
        held.emplace(call, fs->path(u"share"_s));
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Op(op)), qPrintable(fs->errorString()));

        if (closeFixture) {
            fs.reset();
        } else {
            fs->abort();
            QCOMPARE(fs->mountPoint(), QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(held->done(), BlockingFs::answerTimeoutMs);
        // ECONNABORTED is the kernel's answer to a call whose FUSE connection was aborted, which
        // tells it apart from a normal release giving 0.
        QCOMPARE(held->result(), ECONNABORTED);
        QVERIFY(!mountedAt(mountPoint));
        QVERIFY(!QFileInfo::exists(mountPoint));
        // An ended process keeps its /proc entry until it is reaped, so this also checks that the
        // server was waited for.
        QVERIFY(!QFileInfo::exists(u"/proc/%1"_s.arg(server)));
    }

    // A run killed before its clean-up leaves a mount whose server is gone.
    void mountingRemovesLeftoversOfEndedRuns()
    {
        QTemporaryDir leftover;
        QVERIFY(leftover.isValid());
        LoneServer server;
        // An owner that has already ended marks this mount as a leftover.
        QVERIFY(server.start(leftover.path(), endedProcessId()));
        // Killed, the server cannot unmount anything; the check below confirms that the mount
        // outlives it.
        server.process.kill();
        QVERIFY(server.process.waitForFinished(BlockingFs::answerTimeoutMs));
        QVERIFY(mountedAt(leftover.path()));

        BlockingFs fs;
        // Mounting a new file system is the step that clears leftovers, both the mount and its
        // folder.
        QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
        QVERIFY(!mountedAt(leftover.path()));
        QVERIFY(!QFileInfo::exists(leftover.path()));
    }

    // Another test program's file system, whose owner is running, stays; its
    // server ends it once its owner closes the control channel.
    void mountingKeepsFileSystemsOfRunningTests()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        LoneServer server;
        // The parent process serves as the owner: it is running, and it is not this test program.
        QVERIFY(server.start(other.path(), ::getppid()));

        {
            // The inner scope ends this fixture first, so its closing must leave the other mount
            // alone as well.
            BlockingFs fs;
            QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
            QVERIFY(mountedAt(other.path()));
            // Being listed as mounted is not enough: finding x shows that the other server still
            // answers.
            QVERIFY(QFileInfo(other.path() + u"/x"_s).isDir());
        }

        server.process.closeWriteChannel();
        QVERIFY(server.process.waitForFinished(BlockingFs::answerTimeoutMs));
        QVERIFY(!mountedAt(other.path()));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBlockingFs)
#include "tst_blockingfs.moc"
