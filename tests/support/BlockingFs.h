// SPDX-License-Identifier: MIT
#pragma once

#include <QFlags>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

// A small in-memory FUSE file system for tests whose calls the test holds:
// a held call waits inside the kernel, as on a network share whose server is
// slow or gone, until the test releases it (tests/support/blockingfs.py
// serves it; Debian's python3-fusepy, run as root).
//
// Contract:
// - mount(tree) serves tree in a new empty folder, mountPoint(). tree lists
//   paths relative to the root; folders end in "/"; missing parent folders are
//   made; a file holds its own name and a line feed. Every lookup reaches the
//   server (the kernel caches no name or attribute), so a held lookup holds
//   every path walk through that path. The kernel lets one lookup or listing
//   at a time into a folder of this file system (libfuse 2 takes no parallel
//   calls in one folder): while one is held, the others in that folder wait
//   too; calls in other folders answer.
// - block(path, ops) holds from now on every call of ops on path (relative to
//   the root, "" for the root itself); release(path) lets the held calls go on
//   and answer normally, and later ones are no longer held. Write holds every
//   change of path and of the entries of the folder at path (create, write,
//   truncate, rename, unlink, mkdir, chmod, chown, times, links).
// - waitHeld(path, op) waits until a call of op on path is held by the server.
// - abort() ends the connection: every held call fails with ECONNABORTED and
//   every later one with ENOTCONN; then the mount is detached, the server
//   ended and the folder removed. The destructor aborts too, so a failed test leaves no mount and
//   no process; mount() first removes the mounts of earlier runs whose test
//   process is gone. abort() never waits for a held call.
// - Every call that returns bool returns false with errorString() set when
//   the file system could not do what was asked; the test fails then, e.g.
//   QVERIFY2(fs.block(u"a"_s, BlockingFs::ReadDir), qPrintable(fs.errorString())).
//   Tests skip only when deviceAvailable() is false (no /dev/fuse).
class BlockingFs
{
public:
    enum Op {
        ReadDir = 0x1, // listing a folder
        Lookup = 0x2, // the attributes of a path (stat, and each path walk through it)
        Write = 0x4, // see above
        StatFs = 0x8, // the file system's sizes, asked on the path the call names
    };
    Q_DECLARE_FLAGS(Ops, Op)

    // Generous: a loaded machine may take seconds for a call that is free.
    static constexpr int answerTimeoutMs = 30000;

    BlockingFs() = default;
    BlockingFs(const BlockingFs &) = delete;
    BlockingFs &operator=(const BlockingFs &) = delete;
    ~BlockingFs();

    // False when this machine offers no FUSE at all (/dev/fuse is absent).
    static bool deviceAvailable();

    [[nodiscard]] bool mount(const QStringList &tree);
    [[nodiscard]] bool block(const QString &path, Ops ops);
    [[nodiscard]] bool release(const QString &path);
    [[nodiscard]] bool waitHeld(const QString &path, Op op, int timeoutMs = answerTimeoutMs);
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
    static QStringList serverCommand(const QString &mountPoint, qint64 owner);

private:
    bool fail(const QString &message);
    bool send(const QString &command, const QString &path, const QStringList &ops = {});
    bool waitFor(const std::function<bool()> &done, int timeoutMs, const QString &what);
    void readMessages();

    QProcess m_server;
    QString m_mountPoint;
    QString m_error;
    int m_connection = -1;
    int m_nextId = 1;
    int m_lastAck = 0;
    bool m_ready = false;
    QHash<QString, int> m_held; // "op path" -> calls held now
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BlockingFs::Ops)
