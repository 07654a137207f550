// SPDX-License-Identifier: MIT
#pragma once

#include <QFlags>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

// A small in-memory FUSE file system for tests whose calls the test holds or
// fails: a held call waits inside the kernel, as on a network share whose
// server is slow or gone, until the test releases it; a failed call answers
// as a share whose disk is full or whose write-back cache loses data
// (tests/support/blockingfs_server.cpp serves it on libfuse3, run as root).
//
// Contract:
// - mount(tree) serves tree in a new empty folder, mountPoint(). tree lists
//   paths relative to the root; folders end in "/"; missing parent folders are
//   made; a file holds its own name and a line feed. Every lookup reaches the
//   server (the kernel caches no name or attribute), so a held lookup holds
//   every path walk through that path. The kernel lets one lookup or listing
//   at a time into a folder of this file system (the server turns parallel
//   calls in one folder off): while one is held, the others in that folder
//   wait too; calls in other folders answer. A new file or folder belongs to
//   the user who makes it.
// - block(path, ops) holds from now on every call of ops on path (relative to
//   the root, "" for the root itself); release(path) lets the held calls go on
//   and answer normally, and later ones are no longer held; release(path, ops)
//   does so for the calls of ops only, the others on path stay held. Write holds every
//   change of path and of the entries of the folder at path (create, write,
//   truncate, rename, unlink, mkdir, chmod, chown, times, links).
// - fail(path, fault, room) makes from now on the calls of fault fail on the
//   file at path, or on every file of the folder at path, new ones included
//   (a replacement's temporary file among them); a later fail() on the same
//   path takes its place. The files under ShortWrites and the NoSpace faults
//   are opened with direct_io: each write(2) reaches the server whole and
//   gets its answer as it is, never split or merged by the kernel's cache.
// - overwritesBeforeFull(path) is the number of writes under a NoSpace fault
//   set on path that landed on bytes their file already held before the
//   first write answered ENOSPC: a writer that reserves its room first (and
//   heeds a fallocate that fails) overwrites nothing before it learns that
//   the disk is full. -1 when it could not be asked.
// - waitHeld(path, op) waits until a call of op on path made by the test
//   process, or by a process it started, is held by the server. The calls of
//   other processes (a desktop's volume monitor looks into every new mount)
//   are held all the same, but never counted.
// - abort() ends the connection: every held call fails with ECONNABORTED and
//   every later one with ENOTCONN; then the mount is detached, the server
//   ended and the folder removed. The destructor aborts too, so a failed test leaves no mount and
//   no process; mount() first removes the mounts of earlier runs whose test
//   process is gone. abort() never waits for a held call.
// - Every call that returns bool returns false with errorString() set when
//   the file system could not do what was asked; the test fails then, e.g.
//   QVERIFY2(fs.block(u"a"_s, BlockingFs::ReadDir), qPrintable(fs.errorString())).
//   Tests skip only when deviceAvailable() is false (no /dev/fuse).
// - mount(tree, naming) serves it under the name a real file system gives its
//   mounts: source and type "fuse.SUBTYPE" in /proc/self/mountinfo (a
//   gocryptfs vault names the folder it keeps its files in). The clean-up of
//   earlier runs' mounts does not know such a mount; the server still ends
//   with its test, and the kernel then fails every call on it.
class BlockingFs
{
public:
    enum Op {
        ReadDir = 0x1, // listing a folder
        Lookup = 0x2, // the attributes of a path (stat, and each path walk through it)
        Write = 0x4, // see above
        StatFs = 0x8, // the file system's sizes, asked on the path the call names
        Sync = 0x10, // an fsync or a close of the file at path, or of any file in the folder at path
    };
    Q_DECLARE_FLAGS(Ops, Op)

    // How a file's calls fail, as a network share or a FUSE cache may.
    enum class Fault {
        WriteFails, // each write fails with EIO
        CloseFails, // each close fails with EIO; the bytes written are kept
        SyncFails, // each fsync and fdatasync fails with EIO; the bytes written are kept
        DroppedAtClose, // writes are taken but kept aside; the next sync or close drops them and fails with EIO
        // Each write takes at most 7 bytes and says so, as write(2) may.
        ShortWrites,
        // Writes beyond the files' ends take room bytes in all, the one that crosses cut short, then fail with
        // ENOSPC; bytes written over a file's own cost nothing, as on a full disk. fallocate is not supported.
        NoSpace,
        // The same full disk, where fallocate takes room too, or fails with ENOSPC taking none.
        NoSpaceWithFallocate,
    };

    // Generous: a loaded machine may take seconds for a call that is free.
    static constexpr int answerTimeoutMs = 30000;

    BlockingFs() = default;
    BlockingFs(const BlockingFs &) = delete;
    BlockingFs &operator=(const BlockingFs &) = delete;
    ~BlockingFs();

    // What /proc/self/mountinfo calls a file system mounted by mount(tree, naming).
    struct Naming
    {
        QString source; // without commas
        QString subtype;
    };

    // False when this machine offers no FUSE at all (/dev/fuse is absent).
    static bool deviceAvailable();

    [[nodiscard]] bool mount(const QStringList &tree);
    [[nodiscard]] bool mount(const QStringList &tree, const Naming &naming);
    [[nodiscard]] bool block(const QString &path, Ops ops);
    [[nodiscard]] bool release(const QString &path);
    [[nodiscard]] bool release(const QString &path, Ops ops);
    [[nodiscard]] bool fail(const QString &path, Fault fault, qint64 room = 0);
    [[nodiscard]] bool waitHeld(const QString &path, Op op, int timeoutMs = answerTimeoutMs);
    qint64 overwritesBeforeFull(const QString &path);
    void abort();

    // Empty before mount() and after abort().
    QString mountPoint() const { return m_mountPoint; }
    // mountPoint() joined with a path relative to the root.
    QString path(const QString &relative) const;
    QString errorString() const { return m_error; }
    // The server's process id while mounted, else 0.
    qint64 serverProcessId() const;

    // The command that serves a file system on mountPoint on behalf of the
    // test process owner (program first), for tests of the clean-up.
    static QStringList serverCommand(const QString &mountPoint, qint64 owner, const Naming &naming = {});

private:
    bool failure(const QString &message);
    bool send(const QString &command, const QString &path, const QJsonObject &fields = {});
    bool waitFor(const std::function<bool()> &done, int timeoutMs, const QString &what);
    void readMessages();

    QProcess m_server;
    QString m_mountPoint;
    QString m_error;
    int m_connection = -1;
    int m_nextId = 1;
    int m_lastAck = 0;
    QJsonObject m_lastAnswer; // the last ack, with what it answers
    bool m_ready = false;
    QHash<QString, int> m_held; // "op path" -> calls held now
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BlockingFs::Ops)
