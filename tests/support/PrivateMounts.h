// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Puts the test process in a mount namespace of its own, where the mounts
// that other tests make meanwhile do not reach it: the window's drive list
// follows the mount table, so a test that holds a drive's index must see its
// own mounts only. Its own mounts stay its own too. For root, who may make
// one; others keep the machine's namespace. Call before any thread starts,
// from a namespace-scope initialiser: a process with threads cannot leave
// its mount namespace. Returns whether the process has its own now.
inline bool enterPrivateMountNamespace()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
