// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Tells when the desktop mounts or unmounts a share in user space. gvfs
// shares are folders of one FUSE mount, so the mount table does not change
// with them, and the gvfs folder sends no inotify events either: gvfsd's
// mount tracker announces each one on the session bus. A thread of its own
// connects to the bus and listens, since the bus may not answer; the window's
// thread never waits for it. Without a session bus nothing is announced.
class DesktopShareWatch
{
public:
    // changed runs on the thread of context, after each share mounted or
    // unmounted, while both the watch and context live. Ending the watch
    // waits a moment for its thread to let the bus go.
    DesktopShareWatch(QObject *context, std::function<void()> changed);
    ~DesktopShareWatch();
    DesktopShareWatch(const DesktopShareWatch &) = delete;
    DesktopShareWatch &operator=(const DesktopShareWatch &) = delete;

    struct State;

private:
    std::shared_ptr<State> m_state;
    bool m_started = false;
};
