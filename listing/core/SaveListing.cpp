// SPDX-License-Identifier: MIT
#include "listing/core/SaveListing.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool isUserInGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int read = ::getgroups(count, groups.data());
    return read > 0 && std::find(groups.begin(), groups.begin() + read, group) != groups.begin() + read;
}

// Writes every byte at the file's offset, going on after a write cut short.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Writes every byte from the start of the file.
bool writeFromStart(int fd, const QByteArray &bytes)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes);
}

// Asks the file system to hold the file's data for good; false when it
// reports a failure. A file system that offers no sync at all (EINVAL) has
// nothing more to confirm.
bool syncData(int fd)
{
    return ::fdatasync(fd) == 0 || errno == EINVAL;
}

// Reads the length bytes that the open file holds; nothing when it cannot.
std::optional<QByteArray> readAll(int fd, off_t length)
{
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t read = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return std::nullopt;
        done += read;
    }
    return bytes;
}

// Closes fd; false when the file system reports a failure then, as a network
// file system or a write-back cache may do only now.
bool closeChecked(int fd)
{
    // The descriptor is gone even when close fails, so it is never closed
    // twice; an interrupted close leaves the data in doubt, a failure too.
    return ::close(fd) == 0;
}

// The folder part of a native path, "." for a bare name.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The rule of the kernel's protected_symlinks guard: in a sticky folder that
// everyone may write to, a link is followed only when it belongs to this user
// or to the folder's owner, so that nobody can point another user's save at a
// file of their choice.
bool mayFollow(const struct stat &link, const struct stat &folder)
{
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The kernel follows no more links than this in one path.
constexpr int MaxLinks = 40;

// The path that path leads to through its symbolic links, each checked by
// mayFollow() whatever the machine's own guard is set to. Throws
// EFCreateError for path when a link may not be followed or leads nowhere.
QByteArray followLinks(const QString &path)
{
    QByteArray current = encodeFileName(path);
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat link;
        if (::lstat(current.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return current;
        const QByteArray folder = folderOf(current);
        struct stat folderStatus;
        if (hop == MaxLinks || ::stat(folder.constData(), &folderStatus) != 0 || !mayFollow(link, folderStatus))
            break;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length <= 0 || length >= target.size())
            break;
        target.truncate(length);
        current = target.startsWith('/') ? target : folder + '/' + target;
    }
    throw EFCreateError(Messages::cannotCreateFile(path));
}

// The temporary files of replacements under way, for a program that ends
// without waiting for its save. Never destroyed: a worker may still use it
// while the program ends.
class Unfinished
{
public:
    void add(const QByteArray &name)
    {
        const std::lock_guard lock(m_mutex);
        m_names.push_back(name);
    }
    void remove(const QByteArray &name)
    {
        const std::lock_guard lock(m_mutex);
        std::erase(m_names, name);
    }
    std::vector<QByteArray> take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_names, {});
    }

private:
    std::mutex m_mutex;
    std::vector<QByteArray> m_names;
};

Unfinished &unfinished()
{
    static auto *const files = new Unfinished;
    return *files;
}

// A new file beside the target, under a name of its own, made as any file of
// the user is (mode 666 less the umask, the folder's default ACL). Removed
// when it goes unless it took the target's name.
class Replacement
{
public:
    explicit Replacement(const QByteArray &file)
    {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            const QByteArray name = file + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                m_name = name;
            else if (errno != EEXIST)
                break;
        }
        // Only a name that this save made is ever removed.
        if (m_fd >= 0)
            unfinished().add(m_name);
    }
    ~Replacement()
    {
        if (m_name.isEmpty())
            return;
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_name.constData());
        unfinished().remove(m_name);
    }
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    bool opened() const { return m_fd >= 0; }
    int handle() const { return m_fd; }

    // Writes bytes and makes sure that the file system holds them: every
    // write, the sync and the close must succeed.
    bool complete(const QByteArray &bytes)
    {
        const bool written = writeAll(m_fd, bytes) && syncData(m_fd);
        const int fd = std::exchange(m_fd, -1);
        return closeChecked(fd) && written;
    }

    bool renameOver(const QByteArray &file)
    {
        m_renamed = ::rename(m_name.constData(), file.constData()) == 0;
        return m_renamed;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_renamed = false;
};

// Saves the listing as a new file renamed over the target once the file
// system confirmed it whole, with the group and mode of the file it replaces.
// Returns false, the target left as it was, when an existing target cannot be
// replaced after all: no new file can be made beside it, or the folder
// refuses the rename.
bool replaceFile(const QByteArray &file, const QString &path, const QByteArray &bytes, const SaveTarget &target,
                 const std::function<bool()> &keep)
{
    Replacement replacement(file);
    if (!replacement.opened()) {
        if (target.exists)
            return false;
        throw EFCreateError(Messages::cannotCreateFile(path));
    }
    // Changing the group clears the set-group-ID bit, so the mode comes after.
    if (target.exists
        && (::fchown(replacement.handle(), static_cast<uid_t>(-1), target.group) != 0
            || ::fchmod(replacement.handle(), target.mode) != 0))
        return false;
    if (!replacement.complete(bytes))
        throw EWriteError(Messages::writeError());
    if (!keep() || replacement.renameOver(file))
        return true;
    if (target.exists)
        return false;
    throw EWriteError(Messages::writeError());
}

// Makes room for length bytes in the open file without changing the bytes it
// holds, so that a full disk shows before any of them is overwritten. On a
// failure the file gets its old length back.
bool reserveRoom(int fd, off_t oldLength, off_t length)
{
    if (length <= oldLength)
        return true;
    if (::fallocate(fd, 0, 0, length) == 0)
        return true;
    // A file system without fallocate: the file is lengthened with zeros and
    // synced, as a network file system may only report a full disk then.
    const bool reserved = (errno == EOPNOTSUPP || errno == ENOSYS) && ::lseek(fd, oldLength, SEEK_SET) == oldLength
        && writeAll(fd, QByteArray(static_cast<qsizetype>(length - oldLength), '\0')) && syncData(fd);
    if (!reserved)
        (void)::ftruncate(fd, oldLength);
    return reserved;
}

// Gives the open regular file the content bytes, confirmed by the file
// system: written, synced, then cut to its length and synced again, so that a
// write-back cache that drops the writes has cut nothing yet.
bool rewrite(int fd, const QByteArray &bytes, off_t oldLength)
{
    const off_t length = bytes.size();
    return writeFromStart(fd, bytes) && syncData(fd)
        && (length >= oldLength || (::ftruncate(fd, length) == 0 && syncData(fd)));
}

// Puts the old bytes back after a late failure, as far as the file system
// lets it; the failure is reported whatever it answers.
void restore(int fd, const QByteArray &old)
{
    (void)(writeFromStart(fd, old) && ::ftruncate(fd, old.size()) == 0 && syncData(fd));
}

// Rewrites a device or a pipe, which has no length to reserve or cut.
void writeStream(const QByteArray &file, const QString &path, const QByteArray &bytes,
                 const std::function<bool()> &keep)
{
    const int fd = ::open(file.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        throw EFCreateError(Messages::cannotCreateFile(path));
    if (!keep()) {
        ::close(fd);
        return;
    }
    const bool written = writeAll(fd, bytes);
    if (!closeChecked(fd) || !written)
        throw EWriteError(Messages::writeError());
}

// Rewrites the existing regular file: its content changes, nothing else. The
// old bytes are kept until the file system confirmed the new ones, and
// written back when it did not.
void writeInPlace(const QByteArray &file, const QString &path, const QByteArray &bytes,
                  const std::function<bool()> &keep)
{
    int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        throw EFCreateError(Messages::cannotCreateFile(path));
    struct stat status;
    std::optional<QByteArray> old;
    if (::fstat(fd, &status) == 0)
        old = readAll(fd, status.st_size);
    // Nothing has changed yet: a file whose content cannot be kept is not touched.
    if (!old) {
        ::close(fd);
        throw EWriteError(Messages::writeError());
    }
    if (!keep()) {
        ::close(fd);
        return;
    }
    const off_t oldLength = old->size();
    if (!reserveRoom(fd, oldLength, bytes.size())) {
        ::close(fd);
        throw EWriteError(Messages::writeError());
    }
    const bool written = rewrite(fd, bytes, oldLength);
    // A close that fails leaves no descriptor to write the old bytes back
    // through: a second one is kept for that.
    const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const bool closed = closeChecked(fd);
    if (written && closed) {
        if (spare >= 0)
            ::close(spare);
        return;
    }
    if (spare >= 0) {
        restore(spare, *old);
        ::close(spare);
    }
    throw EWriteError(Messages::writeError());
}

SaveTarget inspectNative(const QByteArray &native)
{
    SaveTarget target;
    struct stat status;
    target.symbolicLink = ::lstat(native.constData(), &status) == 0 && S_ISLNK(status.st_mode);
    if (::stat(native.constData(), &status) != 0)
        return target;
    target.exists = true;
    target.folder = S_ISDIR(status.st_mode);
    target.regularFile = S_ISREG(status.st_mode);
    target.writable = ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0;
    target.ownedByUser = status.st_uid == ::geteuid();
    target.groupCarried = ::geteuid() == 0 || isUserInGroup(status.st_gid);
    target.linkCount = status.st_nlink;
    target.group = status.st_gid;
    target.mode = status.st_mode & 07777;
    target.extendedAttributes = ::listxattr(native.constData(), nullptr, 0) > 0;
    target.folderWritable = ::faccessat(AT_FDCWD, folderOf(native).constData(), W_OK | X_OK, AT_EACCESS) == 0;
    return target;
}

// The stack of each process that removes unfinished replacements: they only
// call unlink.
constexpr size_t RemovalStack = 64 * 1024;

struct Removal
{
    std::vector<QByteArray> *names;
    char *stack; // the top of the remover's stack
};

int removeNames(void *names)
{
    for (const QByteArray &name : *static_cast<const std::vector<QByteArray> *>(names))
        ::unlink(name.constData());
    return 0;
}

int handRemovalOver(void *removal)
{
    const Removal &r = *static_cast<Removal *>(removal);
    ::clone(removeNames, r.stack, CLONE_FILES | SIGCHLD, r.names);
    ::_exit(0);
}

} // namespace

SaveTarget inspectTarget(const QString &path)
{
    return inspectNative(encodeFileName(path));
}

SaveMethod chooseSaveMethod(const SaveTarget &target)
{
    if (!target.exists)
        return SaveMethod::Replace;
    if (target.folder || !target.writable)
        return SaveMethod::Refuse;
    const bool replaceable = target.regularFile && !target.symbolicLink && target.ownedByUser && target.groupCarried
        && target.linkCount == 1 && !target.extendedAttributes && target.folderWritable;
    return replaceable ? SaveMethod::Replace : SaveMethod::WriteInPlace;
}

void saveListing(const QString &path, const QByteArray &bytes, const std::function<bool()> &keep)
{
    const QByteArray file = followLinks(path);
    SaveTarget target = inspectNative(file);
    // Reached through a link: the link stays, and what it leads to is written.
    target.symbolicLink = target.symbolicLink || file != encodeFileName(path);
    switch (chooseSaveMethod(target)) {
    case SaveMethod::Refuse:
        throw EFCreateError(Messages::cannotCreateFile(path));
    case SaveMethod::Replace:
        if (replaceFile(file, path, bytes, target, keep))
            return;
        break;
    case SaveMethod::WriteInPlace:
        break;
    }
    if (target.regularFile)
        writeInPlace(file, path, bytes, keep);
    else
        writeStream(file, path, bytes, keep);
}

void removeUnfinishedSaves()
{
    std::vector<QByteArray> names = unfinished().take();
    if (names.empty())
        return;
    // A share that does not answer would hold the removal, and the program
    // with it: a process of its own waits for the share instead. It is the
    // child of a child that ends at once, so nobody waits for it. Both share
    // the program's descriptors rather than copy them, as closing a copy of a
    // file still open on that share would wait for the share too.
    std::vector<char> stacks(2 * RemovalStack);
    Removal removal{&names, stacks.data() + 2 * RemovalStack};
    const pid_t child = ::clone(handRemovalOver, stacks.data() + RemovalStack, CLONE_FILES | SIGCHLD, &removal);
    if (child < 0)
        return;
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}
