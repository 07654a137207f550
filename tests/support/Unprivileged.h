// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// A user that a test acts as when it runs as root, for whom every file and
// folder is open.
struct TestUser
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary groups
};

inline const TestUser Root{0, 0, {}};
// "nobody", whose group is "nogroup".
inline const TestUser Nobody{65534, 65534, {}};
// "daemon", also a member of "nogroup".
inline const TestUser Daemon{1, 1, {65534}};

// Makes this process user for good; false when the privileges cannot be
// changed. Safe between fork and exec.
inline bool becomeUser(const TestUser &user)
{
    return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0
        && ::setuid(user.uid) == 0;
}

// Runs check as user in a child when the test runs as root; as the test's own
// user otherwise. 1: passed, 0: failed, -1: the privileges could not be changed.
inline int runAs(const TestUser &user, const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check() ? 1 : 0;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!becomeUser(user))
            ::_exit(77);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return 0;
    return WEXITSTATUS(status) == 0 ? 1 : (WEXITSTATUS(status) == 77 ? -1 : 0);
}

// Runs check as "nobody" (see runAs).
inline int runUnprivileged(const std::function<bool()> &check)
{
    return runAs(Nobody, check);
}
