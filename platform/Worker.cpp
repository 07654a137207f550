// SPDX-License-Identifier: MIT
#include "Worker.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

std::function<void()> s_startHook;
std::function<void()> s_busyHook;

} // namespace

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

namespace worker {

void waitShowingBusy(const std::function<bool(std::chrono::milliseconds)> &finishedWithin)
{
    if (finishedWithin(busyAfter))
        return;
    const BusyCursor busy;
    if (s_busyHook)
        s_busyHook();
    // The window's thread has nothing else to do: it waits as long as it takes.
    while (!finishedWithin(std::chrono::hours(1))) {
    }
}

void setStartHook(std::function<void()> hook)
{
    s_startHook = std::move(hook);
}

void setBusyHook(std::function<void()> hook)
{
    s_busyHook = std::move(hook);
}

void clearHooks()
{
    s_startHook = nullptr;
    s_busyHook = nullptr;
}

std::function<void()> startHook()
{
    return s_startHook;
}

} // namespace worker
