// SPDX-License-Identifier: MIT
#include "CurrentFolder.h"

#include "Exceptions.h"
#include "FileNames.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwIoError(int err)
{
    throw EInOutError::fromErrno(err);
}

// The bytes of a folder as the system takes them; over the limit, refused.
QByteArray systemPath(const QString &folder)
{
    QByteArray bytes = encodeFileName(folder);
    if (bytes.size() >= PATH_MAX)
        throwIoError(ENAMETOOLONG);
    return bytes;
}

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QString CurrentFolder()
{
    // glibc names a directory deeper than the limit too; it is refused here.
    const std::unique_ptr<char, void (*)(void *)> path(::getcwd(nullptr, 0), std::free);
    if (!path)
        throwIoError(errno);
    const QByteArrayView bytes(path.get());
    if (bytes.size() >= PATH_MAX)
        throwIoError(ENAMETOOLONG);
    if (!bytes.startsWith('/'))
        throwIoError(ENOENT);
    return decodeFileName(bytes);
}

void ChangeFolder(const QString &folder)
{
    if (::chdir(systemPath(folder).constData()) != 0)
        throwIoError(errno);
}

QString EnterFolder(const QString &folder)
{
    const Descriptor target(::open(systemPath(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (target.fd() < 0)
        throwIoError(errno);
    // Opened without read access, so that even an unreadable current
    // directory can be gone back to.
    const Descriptor previous(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Checks the search permission of the folder itself.
    if (::fchdir(target.fd()) != 0)
        throwIoError(errno);
    try {
        return CurrentFolder();
    } catch (const EInOutError &) {
        if (previous.fd() >= 0) {
            [[maybe_unused]] const int restored = ::fchdir(previous.fd());
        }
        throw;
    }
}

QString enterDrive(const QString &remembered, const QString &mountPoint)
{
    if (remembered != mountPoint) {
        try {
            return EnterFolder(remembered);
        } catch (const EInOutError &) {
            // The volume stays reachable through its mount point.
        }
    }
    return EnterFolder(mountPoint);
}
