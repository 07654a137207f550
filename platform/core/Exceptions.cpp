// SPDX-License-Identifier: MIT
#include "platform/core/Exceptions.h"

#include <cerrno>

// Builds I/O errors along two paths: a table code gets its text from messageFor(), while an errno
// first goes through codeFromErrno().
EInOutError::EInOutError(int code) : Exception(messageFor(code)), m_code(code) { }

int EInOutError::codeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
        return 5;
    default:
        // 0 is no code of the table, so fromErrno() can read it as "no match".
        return 0;
    }
}

EInOutError EInOutError::fromErrno(int err)
{
    const int code = codeFromErrno(err);
    if (code != 0)
        return EInOutError(code);
    // The number must bypass messageFor(), where an unmapped errno such as 5 (EIO on Linux) would
    // read as access denied.
    return EInOutError(err, Messages::ioError(err));
}

QString EInOutError::messageFor(int code)
{
    switch (code) {
    case 2:
        return Messages::fileNotFound();
    case 3:
        return Messages::badFileName();
    case 4:
        return Messages::tooManyOpenFiles();
    case 5:
        return Messages::fileAccessDenied();
    case 100:
        return Messages::readBeyondEnd();
    case 101:
        return Messages::diskFull();
    case 106:
        return Messages::badNumericInput();
    default:
        return Messages::ioError(code);
    }
}
