// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// A folder opened for reading its entries, closed when it goes out of scope;
// empty when the folder cannot be opened. dirfd() gives its descriptor for
// the *at() calls on its entries.
using DirectoryStream = std::unique_ptr<DIR, int (*)(DIR *)>;

inline DirectoryStream openDirectoryStream(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return DirectoryStream(nullptr, ::closedir);
    DirectoryStream dir(::fdopendir(fd), ::closedir);
    if (!dir)
        ::close(fd);
    return dir;
}
