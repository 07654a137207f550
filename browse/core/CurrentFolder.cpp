#include "CurrentFolder.h"

#include "Exceptions.h"
#include "FolderPath.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwIoError(int err)
{
    throw EInOutError::fromErrno(err);
}

int changeTo(const QString &folder)
{
    return ::chdir(QFile::encodeName(folder).constData()) == 0 ? 0 : errno;
}

} // namespace

QString CurrentFolder()
{
    return QDir::currentPath();
}

void ChangeFolder(const QString &folder)
{
    if (const int err = changeTo(folder))
        throwIoError(err);
}

QString EnterFolder(const QString &folder)
{
    const QString root = RootOf(folder, HostPathStyle);
    QStringList steps{root};
    if (folder != root) {
        const qsizetype lastSeparator = folder.lastIndexOf(u'/');
        if (lastSeparator > 0)
            steps.append(folder.left(lastSeparator));
        steps.append(folder.mid(lastSeparator + 1));
    }

    // Opened without read access, so that even an unreadable current
    // directory can be gone back to.
    const int previous = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString &step : std::as_const(steps)) {
        const int err = changeTo(step);
        if (err == 0)
            continue;
        if (previous >= 0) {
            [[maybe_unused]] const int restored = ::fchdir(previous);
            ::close(previous);
        }
        throwIoError(err);
    }
    if (previous >= 0)
        ::close(previous);
    return CurrentFolder();
}
