// SPDX-License-Identifier: MIT
#include "browse/core/CurrentFolder.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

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
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Orders the moves of the current directory, which workers make: a move
// undone late never lands after a later one.
std::mutex s_moves;

} // namespace

OpenedFolder::OpenedFolder(int descriptor, QString name, bool entered)
    : m_descriptor(descriptor), m_name(std::move(name)), m_entered(entered)
{ }

OpenedFolder::~OpenedFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

OpenedFolder::OpenedFolder(OpenedFolder &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_name(std::move(other.m_name)), m_entered(other.m_entered)
{ }

OpenedFolder &OpenedFolder::operator=(OpenedFolder &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_name = std::move(other.m_name);
        m_entered = other.m_entered;
    }
    return *this;
}

QString currentFolder()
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

void changeFolder(const QString &folder)
{
    const std::lock_guard lock(s_moves);
    if (::chdir(systemPath(folder).constData()) != 0)
        throwIoError(errno);
}

OpenedFolder openFolder(const QString &folder)
{
    Descriptor target(::open(systemPath(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (target.fd() < 0)
        throwIoError(errno);
    const std::lock_guard lock(s_moves);
    // Opened without read access, so that even an unreadable current
    // directory can be gone back to.
    const Descriptor previous(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto goBack = [&previous] { return previous.fd() >= 0 && ::fchdir(previous.fd()) == 0; };
    // Checks the search permission of the folder itself.
    if (::fchdir(target.fd()) != 0)
        throwIoError(errno);
    QString name;
    try {
        name = currentFolder();
    } catch (const EInOutError &) {
        goBack();
        throw;
    }
    const bool wentBack = goBack();
    return OpenedFolder(target.release(), name, !wentBack);
}

Move moveInto(const OpenedFolder &folder, const std::function<bool()> &keep)
{
    const std::lock_guard lock(s_moves);
    // Already there when the check could not go back: the previous folder is gone.
    const Descriptor previous(folder.entered() ? -1 : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (::fchdir(folder.descriptor()) != 0)
        throwIoError(errno);
    if (keep())
        return Move::Entered;
    if (previous.fd() >= 0 && ::fchdir(previous.fd()) == 0)
        return Move::Undone;
    return Move::Stranded;
}

QString enterFolder(const QString &folder)
{
    const OpenedFolder opened = openFolder(folder);
    moveInto(opened, [] { return true; });
    return opened.name();
}

OpenedFolder openDrive(const QString &remembered, const QString &mountPoint)
{
    if (remembered != mountPoint) {
        try {
            return openFolder(remembered);
        } catch (const EInOutError &) {
            // The volume stays reachable through its mount point.
        }
    }
    return openFolder(mountPoint);
}

QString enterDrive(const QString &remembered, const QString &mountPoint)
{
    const OpenedFolder opened = openDrive(remembered, mountPoint);
    moveInto(opened, [] { return true; });
    return opened.name();
}
