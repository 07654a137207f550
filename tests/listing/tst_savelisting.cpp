#include "Exceptions.h"
#include "SaveListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Root writes read-only files and folders; the cases that depend on access
// rights run the save as this user instead.
constexpr uid_t WriterId = 65534;

bool isRoot()
{
    return geteuid() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives a file or folder to the writer, with or without write access.
bool handToWriter(const QString &path, bool writable)
{
    const QByteArray native = QFile::encodeName(path);
    if (isRoot() && writable && chown(native.constData(), WriterId, WriterId) != 0)
        return false;
    const mode_t mode = QFileInfo(path).isDir() ? (writable ? 0755 : 0555) : (writable ? 0644 : 0444);
    return chmod(native.constData(), mode) == 0;
}

struct Outcome
{
    int exitCode = -1;
    QString message;
};

// Saves count bytes at path in a child process run as the writer.
Outcome saveAsWriter(const QString &path, qsizetype count)
{
    QProcess process;
    const QStringList helperArgs{ QString::fromLocal8Bit(SAVELISTING_HELPER), path, QString::number(count) };
    if (isRoot()) {
        process.start(u"setpriv"_s, QStringList{ u"--reuid=%1"_s.arg(WriterId), u"--regid=%1"_s.arg(WriterId),
                                                 u"--clear-groups"_s } + helperArgs);
    } else {
        process.start(helperArgs.first(), helperArgs.mid(1));
    }
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()) };
}

// A RAM disk of 64 KiB, unmounted when the test ends.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_mounted = mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// Fills the rest of the disk at folder.
void fillDisk(const QString &folder)
{
    QFile filler(folder + u"/filler"_s);
    if (filler.open(QIODevice::WriteOnly))
        filler.write(QByteArray(64 * 1024, 'f'));
}

// Larger than the page the old file frees when emptied, smaller than what the
// file device keeps in its buffer before it writes: the failure comes with the flush.
constexpr qsizetype ListingSize = 10 * 1024;

} // namespace

class TestSaveListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsNewFile();
    void replacesLongerFile();
    void folderGone();
    void targetIsFolder();
    void accessRights_data();
    void accessRights();
    void fullDiskKeepsOldFile();
    void fullDiskWhenWrittenInPlace();
    void deviceIsWrittenNotReplaced_data();
    void deviceIsWrittenNotReplaced();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestSaveListing::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The writer must reach the folders made inside.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                         | QFile::ExeOther));
}

void TestSaveListing::cleanup()
{
    // Without root, folders left read-only would block the removal.
    QDirIterator it(m_dir->path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        chmod(QFile::encodeName(it.next()).constData(), 0755);
    m_dir.reset();
}

void TestSaveListing::createsNewFile()
{
    const QString target = path(u"listing.txt"_s);
    saveListing(target, QByteArrayLiteral("Liste\r\n \r\na.txt"));
    QCOMPARE(readAll(target), QByteArrayLiteral("Liste\r\n \r\na.txt"));

    // A listing is an ordinary file of the user, not a private temporary one.
    const QString sibling = path(u"sibling.txt"_s);
    QVERIFY(writeFile(sibling, "x"));
    QCOMPARE(QFileInfo(target).permissions(), QFileInfo(sibling).permissions());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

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
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir().rmdir(folder));
    const QString target = folder + u"/listing.txt"_s;
    try {
        saveListing(target, "x");
        QFAIL("saved into a missing folder");
    } catch (const EFCreateError &e) {
        QCOMPARE(e.Message(), u"Impossible de créer le fichier "_s + target);
    }
    QVERIFY(!QFileInfo::exists(folder));
}

void TestSaveListing::targetIsFolder()
{
    const QString target = path(u"listing.txt"_s);
    QVERIFY(QDir().mkdir(target));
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

    QTest::newRow("read-only file in a writable folder") << true << true << false << 1;
    QTest::newRow("read-only file in a read-only folder") << false << true << false << 1;
    QTest::newRow("new file in a read-only folder") << false << false << false << 1;
    QTest::newRow("writable file in a read-only folder: written in place") << false << true << true << 0;
    QTest::newRow("writable file in a writable folder") << true << true << true << 0;
}

void TestSaveListing::accessRights()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileExists);
    QFETCH(bool, fileWritable);
    QFETCH(int, exitCode);

    if (isRoot() && QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        QSKIP("setpriv is needed to save as an unprivileged user");

    const QString folder = path(u"folder"_s);
    const QString target = folder + u"/listing.txt"_s;
    const QByteArray old(3000, 'o');
    QVERIFY(QDir().mkdir(folder));
    if (fileExists) {
        QVERIFY(writeFile(target, old));
        QVERIFY(handToWriter(target, fileWritable));
    }
    QVERIFY(handToWriter(folder, folderWritable));

    const Outcome outcome = saveAsWriter(target, 10);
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
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fileExists || exitCode == 0 ? 1 : 0);
}

void TestSaveListing::fullDiskKeepsOldFile()
{
    const QString disk = path(u"disk"_s);
    QVERIFY(QDir().mkdir(disk));
    SmallDisk smallDisk(disk);
    if (!smallDisk.mounted())
        QSKIP("cannot mount a RAM disk here");

    const QString target = disk + u"/listing.txt"_s;
    QVERIFY(writeFile(target, "old listing"));
    fillDisk(disk);
    try {
        saveListing(target, QByteArray(ListingSize, 'n'));
        QFAIL("wrote more than the disk holds");
    } catch (const EWriteError &e) {
        QCOMPARE(e.Message(), u"Erreur d'écriture dans le flux"_s);
    }
    QCOMPARE(readAll(target), QByteArrayLiteral("old listing"));
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{ u"filler"_s, u"listing.txt"_s }));
}

void TestSaveListing::fullDiskWhenWrittenInPlace()
{
    if (!isRoot())
        QSKIP("mounting a RAM disk needs root");
    if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        QSKIP("setpriv is needed to save as an unprivileged user");
    const QString disk = path(u"disk"_s);
    QVERIFY(QDir().mkdir(disk));
    SmallDisk smallDisk(disk);
    if (!smallDisk.mounted())
        QSKIP("cannot mount a RAM disk here");

    // The writer may write the file but not create one beside it.
    const QString target = disk + u"/listing.txt"_s;
    QVERIFY(writeFile(target, "old listing"));
    QVERIFY(handToWriter(target, true));
    fillDisk(disk);

    const Outcome outcome = saveAsWriter(target, ListingSize);
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.message, u"Erreur d'écriture dans le flux"_s);
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(QFileInfo(target).size() < ListingSize);
}

void TestSaveListing::deviceIsWrittenNotReplaced_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<unsigned>("minor");
    QTest::addColumn<bool>("fails");

    QTest::newRow("/dev/null") << u"/dev/null"_s << 3u << false;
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
    QVERIFY(S_ISCHR(status.st_mode));
    QCOMPARE(status.st_rdev, makedev(1, minor));
}

QTEST_GUILESS_MAIN(TestSaveListing)
#include "tst_savelisting.moc"
