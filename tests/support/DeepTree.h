// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Trees deeper than the system's path limit, made, entered and removed
// through descriptors, since no single path reaches their bottom.

// Makes folders named level one inside the other below the folder base until
// the path from base has grown by at least bytes. Returns a descriptor of the
// deepest folder (the caller closes it), or -1.
inline int makeDeepTree(const QByteArray &base, qsizetype bytes, const QByteArray &level)
{
    int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype grown = 0; fd >= 0 && grown < bytes; grown += level.size() + 1) {
        const int next = ::mkdirat(fd, level.constData(), 0755) == 0 || errno == EEXIST
            ? ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Removes name, a file or a folder with all below it, from the folder parent.
inline bool removeTreeAt(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ::unlinkat(parent, name, 0) == 0;
    ::fchmod(fd, 0755);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool removed = true;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray child(entry->d_name);
        if (child != "." && child != "..")
            removed = removeTreeAt(::dirfd(dir), entry->d_name) && removed;
    }
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && removed;
}

// Removes the folder path and all below it, however deep.
inline bool removeTree(const QByteArray &path)
{
    return removeTreeAt(AT_FDCWD, path.constData());
}
