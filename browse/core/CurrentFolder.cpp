// SPDX-License-Identifier: MIT
#include "browse/core/CurrentFolder.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include <QByteArray>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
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

// The name the system gives a folder opened as descriptor, as getcwd() would
// give it were the process in it, without going there.
QString nameOf(int descriptor)
{
    std::array<char, PATH_MAX + 1> buffer{};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    const ssize_t size = ::readlink(link.constData(), buffer.data(), buffer.size());
    if (size < 0)
        throwIoError(errno);
    if (size >= PATH_MAX)
        throwIoError(ENAMETOOLONG);
    const QByteArrayView bytes(buffer.data(), size);
    if (!bytes.startsWith('/'))
        throwIoError(ENOENT);
    // A removed folder is named with this mark; a folder may be called so too.
    if (bytes.endsWith(" (deleted)")) {
        struct stat status = {};
        if (::fstat(descriptor, &status) != 0)
            throwIoError(errno);
        if (status.st_nlink == 0)
            throwIoError(ENOENT);
    }
    return decodeFileName(bytes);
}

// The folder the process is to be in, and the number of its choice, which
// every choice and every choice given back raises. The lock guards these two
// only: no call on the system is made under it, and no descriptor closed.
struct Choices
{
    std::mutex lock;
    OpenedFolder chosen;
    std::uint64_t generation = 0;
};

// Never destroyed: a move held by a share may return while the program ends.
Choices &choices()
{
    static Choices *const state = new Choices;
    return *state;
}

// A descriptor closed when it goes out of scope, unless released.
struct Held
{
    explicit Held(int fd) : fd(fd) { }
    ~Held()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    int release() { return std::exchange(fd, -1); }

    int fd;
};

// Opens folder as a place to be, not to read: without read access, so that
// an unreadable folder can be entered.
int openPlace(const QByteArray &path)
{
    const int descriptor = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throwIoError(errno);
    return descriptor;
}

// Makes folder the one chosen and moves into it; nothing changes when that fails.
void moveTo(const OpenedFolder &folder)
{
    FolderChoice choice(folder);
    followChosenFolder();
    choice.keep();
}

} // namespace

class OpenedFolder::Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) { }
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    const int fd;
};

OpenedFolder::OpenedFolder(int descriptor, QString name)
    : m_descriptor(std::make_shared<const Descriptor>(descriptor)), m_name(std::move(name))
{ }

int OpenedFolder::descriptor() const
{
    return m_descriptor ? m_descriptor->fd : -1;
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
    moveTo(OpenedFolder(openPlace(systemPath(folder)), folder));
}

OpenedFolder openFolder(const QString &folder)
{
    Held target(openPlace(systemPath(folder)));
    // The search permission of the folder itself, asked of its file system
    // (a share's server too) as entering it would.
    if (::faccessat(target.fd, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) != 0)
        throwIoError(errno);
    QString name = nameOf(target.fd);
    return OpenedFolder(target.release(), std::move(name));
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

FolderChoice::FolderChoice(OpenedFolder folder)
{
    Choices &state = choices();
    const std::lock_guard lock(state.lock);
    // The folder chosen before is kept here, so that none is closed under the lock.
    m_previous = std::exchange(state.chosen, std::move(folder));
    m_generation = ++state.generation;
}

FolderChoice::~FolderChoice()
{
    if (m_kept)
        return;
    Choices &state = choices();
    OpenedFolder dropped;
    const std::lock_guard lock(state.lock);
    if (state.generation != m_generation)
        return;
    dropped = std::exchange(state.chosen, m_previous);
    ++state.generation;
}

void followChosenFolder()
{
    Choices &state = choices();
    for (;;) {
        OpenedFolder target;
        std::uint64_t generation = 0;
        {
            const std::lock_guard lock(state.lock);
            target = state.chosen;
            generation = state.generation;
        }
        if (target.isNull())
            return;
        const bool moved = ::fchdir(target.descriptor()) == 0;
        const int error = errno;
        {
            // A choice made while the move waited is followed now: the newest wins.
            const std::lock_guard lock(state.lock);
            if (state.generation != generation)
                continue;
        }
        if (!moved)
            throwIoError(error);
        return;
    }
}

void chooseCurrentFolder()
{
    Held current(openPlace("."));
    QString name = nameOf(current.fd);
    FolderChoice chosen(OpenedFolder(current.release(), std::move(name)));
    chosen.keep();
}

QString enterFolder(const QString &folder)
{
    const OpenedFolder opened = openFolder(folder);
    moveTo(opened);
    return opened.name();
}

QString enterDrive(const QString &remembered, const QString &mountPoint)
{
    const OpenedFolder opened = openDrive(remembered, mountPoint);
    moveTo(opened);
    return opened.name();
}
