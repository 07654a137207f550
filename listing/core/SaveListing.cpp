// SPDX-License-Identifier: MIT
#include "listing/core/SaveListing.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// Writes every byte, going on after a write cut short.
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

// Makes room for length bytes in the open file without changing the bytes it
// holds, so that a full disk shows before any of them is overwritten. On a
// failure the file gets its old length back.
bool reserveRoom(int fd, off_t oldLength, off_t length)
{
    if (length == 0)
        return true;
    const int result = ::fallocate(fd, 0, 0, length);
    if (result == 0)
        return true;
    // A file system without fallocate: the file is lengthened with zeros and
    // flushed, as a network file system may only report a full disk then.
    bool reserved = false;
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
        reserved = length <= oldLength
            || (::lseek(fd, oldLength, SEEK_SET) == oldLength
                && writeAll(fd, QByteArray(static_cast<qsizetype>(length - oldLength), '\0')) && ::fdatasync(fd) == 0
                && ::lseek(fd, 0, SEEK_SET) == 0);
    }
    if (!reserved)
        (void)::ftruncate(fd, oldLength);
    return reserved;
}

// Gives the open file the content bytes; false when that fails or falls short.
bool writeContent(int fd, const QByteArray &bytes)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return false;
    // A device or a pipe has no length to reserve or cut.
    if (!S_ISREG(status.st_mode))
        return writeAll(fd, bytes);
    return reserveRoom(fd, status.st_size, bytes.size()) && writeAll(fd, bytes) && ::ftruncate(fd, bytes.size()) == 0;
}

// Rewrites the existing file at path: its content changes, nothing else.
void writeInPlace(const QString &path, const QByteArray &bytes, const std::function<bool()> &keep)
{
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw EFCreateError(Messages::cannotCreateFile(path));
    if (!keep()) {
        ::close(fd);
        return;
    }
    const bool written = writeContent(fd, bytes);
    // A network file system may report a failed write only when the file is closed.
    if (::close(fd) != 0 || !written)
        throw EWriteError(Messages::writeError());
}

// Saves the listing as a new file renamed over the target once complete, with
// the group and mode of the file it replaces. Returns false, the target left as
// it was, when an existing target cannot be replaced after all: no new file can
// be made beside it, or the folder refuses the rename.
bool replaceFile(const QString &path, const QByteArray &bytes, const SaveTarget &target,
                 const std::function<bool()> &keep)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (target.exists)
            return false;
        throw EFCreateError(Messages::cannotCreateFile(path));
    }
    // The new file is discarded whenever it is not committed. Changing its
    // group clears the set-group-ID bit, so the mode comes after.
    if (target.exists
        && (::fchown(file.handle(), static_cast<uid_t>(-1), target.group) != 0
            || ::fchmod(file.handle(), target.mode) != 0))
        return false;
    // QSaveFile::commit() overlooks a flush that fails and would put a short
    // file in place of the old one, so the buffer is flushed and checked first.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EWriteError(Messages::writeError());
    if (!keep()) {
        file.cancelWriting();
        return true;
    }
    if (file.commit())
        return true;
    if (file.error() == QFileDevice::RenameError && target.exists)
        return false;
    throw EWriteError(Messages::writeError());
}

} // namespace

SaveTarget inspectTarget(const QString &path)
{
    const QByteArray native = encodeFileName(path);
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
    const QByteArray folder = encodeFileName(QFileInfo(path).absolutePath());
    target.folderWritable = ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    return target;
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
    const SaveTarget target = inspectTarget(path);
    switch (chooseSaveMethod(target)) {
    case SaveMethod::Refuse:
        throw EFCreateError(Messages::cannotCreateFile(path));
    case SaveMethod::Replace:
        if (replaceFile(path, bytes, target, keep))
            return;
        writeInPlace(path, bytes, keep);
        return;
    case SaveMethod::WriteInPlace:
        writeInPlace(path, bytes, keep);
        return;
    }
}
