// SPDX-License-Identifier: MIT
#include "tests/support/BlockingFs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The server names its file systems after this and the test process's id.
const QString SourcePrefix = u"norvale-blockingfs-"_s;
// Holds one folder per FUSE connection, named by its number, which is the minor number that
// mounts() reads from the mount's device field.
const QString FuseControl = u"/sys/fs/fuse/connections"_s;
// Time the server gets to end by itself once told, before it is killed.
constexpr int ServerExitMs = 5000;

struct MountLine
{
    QString mountPoint;
    QString fsType;
    QString source;
    int minor; // the FUSE connection's number for FUSE mounts
};

// A field of /proc/self/mountinfo, where blanks and backslashes are octal escapes.
QString unescapeMountField(const QByteArray &field)
{
    // Bytes are collected first and decoded as a file name at the end, so a multi-byte character
    // is not split.
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // For "\040", mid() takes "040", octal for 32, a blank; i += 3 plus the loop's own step
        // then passes the whole escape. A backslash without three octal digits after it is kept as
        // it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                bytes.append(char(code));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QFile::decodeName(bytes);
}

QList<MountLine> mounts()
{
    QFile file(u"/proc/self/mountinfo"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<MountLine> result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the "-" varies, so type and source are found from
        // it. In "40 30 0:52 / /tmp/x rw shared:5 - fuse.a b rw" the mount point is field 4, the
        // "-" is field 7, the type field 8, the source field 9, and minor is 52.
        const qsizetype separator = fields.indexOf("-");
        // Also passes over the empty piece that split() leaves after the last line feed.
        if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size())
            continue;
        result.append({unescapeMountField(fields[4]), QString::fromUtf8(fields[separator + 1]),
                       unescapeMountField(fields[separator + 2]), fields[2].split(':').value(1).toInt()});
    }
    return result;
}

// The abort file of the kernel's FUSE control file system, mounted there
// first when it is not.
bool ensureFuseControl()
{
    for (const MountLine &m : mounts()) {
        if (m.fsType == u"fusectl"_s && m.mountPoint == FuseControl)
            return true;
    }
    // EBUSY counts as success, for instance when another process mounted it after mounts() was
    // read.
    return ::mount("fusectl", QFile::encodeName(FuseControl).constData(), "fusectl", 0, nullptr) == 0 || errno == EBUSY;
}

// Every call waiting on the connection, and every later one, fails with ENOTCONN.
void abortConnection(int connection)
{
    const QByteArray file = QFile::encodeName(FuseControl + u"/%1/abort"_s.arg(connection));
    // A connection that is already gone has no such file; the callers then simply go on with
    // detaching.
    const int fd = ::open(file.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "1", 1);
    ::close(fd);
}

// Lazily: a held call may still be in the kernel. Only root may unmount; a
// user's own FUSE mount is detached by fusermount3 on the user's behalf.
void detach(const QString &mountPoint)
{
    if (::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH) == 0 || ::geteuid() == 0)
        return;
    QProcess::execute(u"fusermount3"_s, {u"-u"_s, u"-z"_s, mountPoint});
}

// The mounts of earlier runs that were interrupted before their clean-up.
void removeLeftovers()
{
    for (const MountLine &m : mounts()) {
        if (!m.source.startsWith(SourcePrefix))
            continue;
        // A source ending in "-1234" gives 1234. A tail that is not a number gives 0, which the
        // next test skips.
        const pid_t owner = pid_t(m.source.mid(SourcePrefix.size()).toLongLong());
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it
        // gone: EPERM means it runs as another user, so its mount is left alone, as are those of
        // tests running at the same time.
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // The order matters: aborting frees calls still held, and rmdir() can only take the folder
        // once nothing is mounted on it.
        abortConnection(m.minor);
        detach(m.mountPoint);
        QDir().rmdir(m.mountPoint);
    }
}

// These words go out in requests and come back in the server's "held" and "freed" messages, so
// waitHeld() finds its count only if both sides spell them alike.
QString opName(BlockingFs::Op op)
{
    switch (op) {
    case BlockingFs::ReadDir:
        return u"readdir"_s;
    case BlockingFs::Lookup:
        return u"lookup"_s;
    case BlockingFs::Write:
        return u"write"_s;
    case BlockingFs::StatFs:
        return u"statfs"_s;
    case BlockingFs::Sync:
        return u"sync"_s;
    }
    return {};
}

QJsonArray opNames(BlockingFs::Ops ops)
{
    QStringList names;
    // A new Op must be added to this list as well, or requests would silently leave it out.
    // ReadDir | Write gives ["readdir","write"].
    for (const BlockingFs::Op op :
         {BlockingFs::ReadDir, BlockingFs::Lookup, BlockingFs::Write, BlockingFs::StatFs, BlockingFs::Sync}) {
        if (ops.testFlag(op))
            names.append(opName(op));
    }
    return QJsonArray::fromStringList(names);
}

// The server's name for a fault.
QString faultName(BlockingFs::Fault fault)
{
    switch (fault) {
    case BlockingFs::Fault::WriteFails:
        return u"write"_s;
    case BlockingFs::Fault::CloseFails:
        return u"flush"_s;
    case BlockingFs::Fault::SyncFails:
        return u"fsync"_s;
    case BlockingFs::Fault::DroppedAtClose:
        return u"drop"_s;
    case BlockingFs::Fault::ShortWrites:
        return u"short"_s;
    case BlockingFs::Fault::NoSpace:
        return u"nospace"_s;
    case BlockingFs::Fault::NoSpaceWithFallocate:
        return u"nospace-fallocate"_s;
    }
    return {};
}

// The server names paths from its root, "/" included.
QString serverPath(const QString &relative)
{
    // "" gives "/", "Jean/" gives "/Jean" and "//a" gives "/a"; doubled slashes inside the path
    // stay.
    QString path = relative;
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    return u'/' + path;
}

QString heldKey(const QString &op, const QString &path)
{
    // The operation names hold no blank, so the first blank ends the operation even when the path
    // has blanks of its own.
    return op + u' ' + path;
}

} // namespace

BlockingFs::~BlockingFs()
{
    abort();
}

bool BlockingFs::deviceAvailable()
{
    return QFileInfo::exists(u"/dev/fuse"_s);
}

QStringList BlockingFs::serverCommand(const QString &mountPoint, qint64 owner, const Naming &naming)
{
    QStringList command{QStringLiteral(NORVALE_BLOCKINGFS_SERVER), mountPoint, QString::number(owner)};
    // Without a source the subtype is ignored too, and the command ends after the owner.
    if (!naming.source.isEmpty())
        command << naming.source << naming.subtype;
    return command;
}

bool BlockingFs::mount(const QStringList &tree)
{
    return mount(tree, Naming{});
}

bool BlockingFs::mount(const QStringList &tree, const Naming &naming)
{
    if (!m_mountPoint.isEmpty())
        return failure(u"already mounted on %1"_s.arg(m_mountPoint));
    removeLeftovers();
    if (!ensureFuseControl())
        return failure(u"cannot mount the FUSE control file system on %1: %2"_s.arg(
            FuseControl, QString::fromLocal8Bit(std::strerror(errno))));
    QTemporaryDir folder(QDir::tempPath() + u"/norvale-blockingfs-XXXXXX"_s);
    if (!folder.isValid())
        return failure(u"cannot make a mount point: %1"_s.arg(folder.errorString()));
    // The folder must outlive this function; from here on abort() removes it, using m_mountPoint.
    folder.setAutoRemove(false);
    m_mountPoint = folder.path();

    const QStringList command = serverCommand(m_mountPoint, ::getpid(), naming);
    m_server.start(command.first(), command.mid(1));
    // The tree is the first line the server gets; compact JSON has no raw line feed, so the one
    // added here marks its end.
    m_server.write(QJsonDocument(QJsonArray::fromStringList(tree)).toJson(QJsonDocument::Compact) + '\n');
    if (!waitFor([this] { return m_ready; }, answerTimeoutMs, u"the file system to be mounted"_s)) {
        const QString error = m_error;
        abort();
        return failure(error);
    }
    for (const MountLine &m : mounts()) {
        if (m.mountPoint == m_mountPoint
            && (naming.source.isEmpty() ? m.source.startsWith(SourcePrefix) : m.source == naming.source))
            m_connection = m.minor;
    }
    // Without the connection's number abort() could not make held calls fail, so a mount that is
    // not found counts as a failure.
    if (m_connection < 0) {
        abort();
        return failure(u"the file system answers but its mount is not in /proc/self/mountinfo"_s);
    }
    return true;
}

bool BlockingFs::block(const QString &path, Ops ops)
{
    // Returns only after the server's ack, so a test can start the call to be held right
    // afterwards.
    return send(u"block"_s, path, {{u"ops"_s, opNames(ops)}});
}

bool BlockingFs::release(const QString &path)
{
    return send(u"release"_s, path);
}

bool BlockingFs::release(const QString &path, Ops ops)
{
    return send(u"release"_s, path, {{u"ops"_s, opNames(ops)}});
}

bool BlockingFs::fail(const QString &path, Fault fault, qint64 room)
{
    return send(u"fail"_s, path, {{u"fault"_s, faultName(fault)}, {u"room"_s, room}});
}

bool BlockingFs::waitHeld(const QString &path, Op op, int timeoutMs)
{
    const QString key = heldKey(opName(op), serverPath(path));
    // The count runs on from earlier messages, so a call held before this wait began is seen at
    // once, and one freed since no longer counts.
    return waitFor([this, &key] { return m_held.value(key) > 0; }, timeoutMs, u"a call of %1 to be held"_s.arg(key));
}

qint64 BlockingFs::overwritesBeforeFull(const QString &path)
{
    if (!send(u"count"_s, path))
        return -1;
    // send() has just waited for this ack, so m_lastAnswer belongs to this request; an answer
    // without the number also gives -1.
    return m_lastAnswer.value(u"overwrites"_s).toInteger(-1);
}

void BlockingFs::abort()
{
    // Held calls are failed first, so that neither they nor the server can stall the steps below.
    // Each step checks its own state, which makes a second call, or one after a mount() that
    // failed halfway, harmless.
    if (m_connection >= 0)
        abortConnection(m_connection);
    if (!m_mountPoint.isEmpty())
        detach(m_mountPoint);
    if (m_server.state() != QProcess::NotRunning) {
        // The end of its input tells the server to stop; kill() follows if it is still running
        // after ServerExitMs.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(ServerExitMs)) {
            m_server.kill();
            m_server.waitForFinished(answerTimeoutMs);
        }
    }
    if (!m_mountPoint.isEmpty())
        QDir().rmdir(m_mountPoint);
    // Cleared so that mount() can be called again. m_nextId and m_lastAck are kept: ids go on
    // rising, so an old ack cannot pass for the answer to a new server's request. m_error stays
    // readable too.
    m_mountPoint.clear();
    m_connection = -1;
    m_ready = false;
    m_held.clear();
}

QString BlockingFs::path(const QString &relative) const
{
    // Meaningful only while mounted: with no mount point, "a" would become "/a" of the real file
    // system.
    return m_mountPoint + serverPath(relative);
}

qint64 BlockingFs::serverProcessId() const
{
    return m_server.state() == QProcess::NotRunning ? 0 : m_server.processId();
}

bool BlockingFs::failure(const QString &message)
{
    // Returning false here lets callers set the message and fail in one statement.
    m_error = u"blocking file system: "_s + message;
    return false;
}

bool BlockingFs::send(const QString &command, const QString &path, const QJsonObject &fields)
{
    if (!m_ready)
        return failure(u"%1 %2 asked while not mounted"_s.arg(command, path));
    // Ids rise by one a request. If request 3 times out and its ack arrives late, request 4 still
    // waits, since 3 >= 4 is false.
    const int id = m_nextId++;
    QJsonObject message = fields;
    message.insert(u"id"_s, id);
    message.insert(u"cmd"_s, command);
    message.insert(u"path"_s, serverPath(path));
    m_server.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    return waitFor([this, id] { return m_lastAck >= id; }, answerTimeoutMs,
                   u"the server to take %1 %2"_s.arg(command, path));
}

bool BlockingFs::waitFor(const std::function<bool()> &done, int timeoutMs, const QString &what)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Messages are read and done() is asked before the server's state and the deadline, so an
        // answer that came just before the server ended, or just in time, still counts.
        readMessages();
        if (done())
            return true;
        if (m_server.state() == QProcess::NotRunning) {
            return failure(u"the server ended while waiting for %1 (%2): %3"_s.arg(
                what, m_server.errorString(), QString::fromLocal8Bit(m_server.readAllStandardError())));
        }
        if (deadline.hasExpired())
            return failure(u"timed out after %1 ms waiting for %2"_s.arg(timeoutMs).arg(what));
        // The result is not needed: the next turn looks at everything again. Passing the remaining
        // time keeps the total within timeoutMs however many messages arrive.
        m_server.waitForReadyRead(int(deadline.remainingTime()));
    }
}

void BlockingFs::readMessages()
{
    // A line that has only partly arrived stays in the buffer for a later call. One that is not a
    // JSON object becomes an empty object, matches no branch and is dropped.
    while (m_server.canReadLine()) {
        const QJsonObject message = QJsonDocument::fromJson(m_server.readLine()).object();
        if (message.contains(u"ready"_s))
            m_ready = true;
        else if (message.contains(u"ack"_s)) {
            m_lastAck = message.value(u"ack"_s).toInt();
            m_lastAnswer = message;
        }
        // Only the test's own calls count: another process may look into the mount.
        else if (message.contains(u"held"_s) && message.value(u"own"_s).toBool())
            ++m_held[heldKey(message.value(u"held"_s).toString(), message.value(u"path"_s).toString())];
        else if (message.contains(u"freed"_s) && message.value(u"own"_s).toBool())
            --m_held[heldKey(message.value(u"freed"_s).toString(), message.value(u"path"_s).toString())];
    }
}
