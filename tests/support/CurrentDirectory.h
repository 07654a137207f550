// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstdlib>

#include <unistd.h>

// The process's current directory as the system reports it, byte for byte.
inline QByteArray cwdBytes()
{
    char *path = ::getcwd(nullptr, 0);
    const QByteArray bytes(path);
    std::free(path);
    return bytes;
}
