#pragma once

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs check as the unprivileged user "nobody" in a child when the test runs
// as root, for whom every file and folder is open. 1: passed, 0: failed, -1:
// the privileges could not be dropped.
inline int runUnprivileged(const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check() ? 1 : 0;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(77);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return 0;
    return WEXITSTATUS(status) == 0 ? 1 : (WEXITSTATUS(status) == 77 ? -1 : 0);
}
