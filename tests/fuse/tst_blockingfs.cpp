// SPDX-License-Identifier: MIT
#include "tests/support/BlockingFs.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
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

const QStringList ShareTree{u"share/"_s, u"share/a.txt"_s, u"other/"_s};

enum class Call { ListFolder, Stat, CreateFile, StatFs };

// Runs one file-system call on path; its errno, 0 when it succeeded.
int runCall(Call call, const QByteArray &path)
{
    switch (call) {
    case Call::ListFolder: {
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return errno;
        errno = 0;
        while (::readdir(dir)) {
        }
        const int error = errno;
        ::closedir(dir);
        return error;
    }
    case Call::Stat: {
        struct stat st;
        return ::stat(path.constData(), &st) == 0 ? 0 : errno;
    }
    case Call::CreateFile: {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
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
    CallInThread(Call call, const QString &path)
        : m_thread([this, call, bytes = QFile::encodeName(path)] {
              m_result = runCall(call, bytes);
              m_done = true;
          })
    { }
    ~CallInThread() { m_thread.join(); }

    bool done() const { return m_done; }
    int result() const { return m_result; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<int> m_result{-1};
    std::thread m_thread;
};

bool mountedAt(const QString &path)
{
    QFile mountInfo(u"/proc/self/mountinfo"_s);
    if (!mountInfo.open(QIODevice::ReadOnly))
        return false;
    const QByteArray field = ' ' + QFile::encodeName(path) + ' ';
    return mountInfo.readAll().contains(field);
}

// The files and folders under root, relative to it, folders ending in "/".
QStringList walk(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        found.append(entry.filePath().mid(root.size() + 1) + (entry.isDir() ? u"/"_s : QString()));
    }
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
        process.closeWriteChannel();
        process.waitForFinished(BlockingFs::answerTimeoutMs);
    }

    bool start(const QString &mountPoint, qint64 owner)
    {
        const QStringList command = BlockingFs::serverCommand(mountPoint, owner);
        process.start(command.first(), command.mid(1));
        process.write("[\"x/\"]\n");
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(BlockingFs::answerTimeoutMs))
                return false;
        }
        return process.readLine().contains("ready");
    }
};

pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

class TestBlockingFs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (!BlockingFs::deviceAvailable())
            QSKIP("/dev/fuse is absent: this machine offers no FUSE file systems");
    }

    void servesTheTreeAsked_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("files and folders") << QStringList{u"a/"_s, u"a/one.txt"_s, u"b/"_s, u"top.txt"_s}
                                           << QStringList{u"a/"_s, u"a/one.txt"_s, u"b/"_s, u"top.txt"_s};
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
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<int>("op");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("callPath");
        QTest::newRow("folder read") << u"share"_s << int(BlockingFs::ReadDir) << Call::ListFolder << u"share"_s;
        QTest::newRow("lookup of a file")
            << u"share/a.txt"_s << int(BlockingFs::Lookup) << Call::Stat << u"share/a.txt"_s;
        QTest::newRow("lookup of a folder on the way")
            << u"share"_s << int(BlockingFs::Lookup) << Call::Stat << u"share/a.txt"_s;
        QTest::newRow("lookup of the root") << QString() << int(BlockingFs::Lookup) << Call::Stat << QString();
        QTest::newRow("new file in a folder")
            << u"share"_s << int(BlockingFs::Write) << Call::CreateFile << u"share/new.txt"_s;
        QTest::newRow("write over a file")
            << u"share/a.txt"_s << int(BlockingFs::Write) << Call::CreateFile << u"share/a.txt"_s;
        QTest::newRow("file system sizes") << u"share"_s << int(BlockingFs::StatFs) << Call::StatFs << u"share"_s;
    }

    void heldCallGoesOnWhenReleased()
    {
        QFETCH(QString, blocked);
        QFETCH(int, op);
        QFETCH(Call, call);
        QFETCH(QString, callPath);
        std::optional<CallInThread> held;
        std::optional<CallInThread> later;
        BlockingFs fs;
        QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
        QVERIFY2(fs.block(blocked, BlockingFs::Op(op)), qPrintable(fs.errorString()));

        held.emplace(call, fs.path(callPath));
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

    // The kernel lets one call at a time into a folder of this file system
    // (libfuse 2 does not take parallel calls), so other folders are asked.
    void otherFoldersAnswerWhileACallIsHeld()
    {
        std::optional<CallInThread> held;
        BlockingFs fs;
        QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
        QVERIFY2(fs.block(u"share"_s, BlockingFs::ReadDir), qPrintable(fs.errorString()));
        held.emplace(Call::ListFolder, fs.path(u"share"_s));
        QVERIFY2(fs.waitHeld(u"share"_s, BlockingFs::ReadDir), qPrintable(fs.errorString()));
        QCOMPARE(QDir(fs.mountPoint()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{u"other"_s, u"share"_s}));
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
        auto fs = std::make_unique<BlockingFs>();
        QVERIFY2(fs->mount(ShareTree), qPrintable(fs->errorString()));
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
        QCOMPARE(held->result(), ECONNABORTED);
        QVERIFY(!mountedAt(mountPoint));
        QVERIFY(!QFileInfo::exists(mountPoint));
        QVERIFY(!QFileInfo::exists(u"/proc/%1"_s.arg(server)));
    }

    // A run killed before its clean-up leaves a mount whose server is gone.
    void mountingRemovesLeftoversOfEndedRuns()
    {
        QTemporaryDir leftover;
        QVERIFY(leftover.isValid());
        LoneServer server;
        QVERIFY(server.start(leftover.path(), endedProcessId()));
        server.process.kill();
        QVERIFY(server.process.waitForFinished(BlockingFs::answerTimeoutMs));
        QVERIFY(mountedAt(leftover.path()));

        BlockingFs fs;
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
        QVERIFY(server.start(other.path(), ::getppid()));

        {
            BlockingFs fs;
            QVERIFY2(fs.mount(ShareTree), qPrintable(fs.errorString()));
            QVERIFY(mountedAt(other.path()));
            QVERIFY(QFileInfo(other.path() + u"/x"_s).isDir());
        }

        server.process.closeWriteChannel();
        QVERIFY(server.process.waitForFinished(BlockingFs::answerTimeoutMs));
        QVERIFY(!mountedAt(other.path()));
    }
};

QTEST_GUILESS_MAIN(TestBlockingFs)
#include "tst_blockingfs.moc"
