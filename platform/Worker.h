// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

// The busy pointer (Qt::WaitCursor) over every window of the program while it
// lives; the previous pointer comes back however the scope is left. Needs a
// QGuiApplication.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

namespace worker {

// How long the window's thread waits for work before the pointer turns busy.
inline constexpr std::chrono::milliseconds busyAfter{200};

// Waits until finishedWithin(timeout) reports the work done: first for
// busyAfter, then with the busy pointer until it is done.
void waitShowingBusy(const std::function<bool(std::chrono::milliseconds)> &finishedWithin);

// Test hooks. The start hook runs on the worker thread before each work
// (a test makes the work slow or fail there); the busy hook runs on the
// window's thread once the pointer has turned busy.
void setStartHook(std::function<void()> hook);
void setBusyHook(std::function<void()> hook);
void clearHooks();
std::function<void()> startHook();

} // namespace worker

// Blocking work (reading a folder, writing a file) on a thread of its own,
// started at construction, so that the window's thread can go on meanwhile.
// The work must not touch widgets. result() is taken once; work whose result
// is never taken is waited for at destruction and its result or failure dropped.
template <class T>
class WorkerTask
{
public:
    explicit WorkerTask(std::function<T()> work)
        : m_future(std::async(std::launch::async, [hook = worker::startHook(), work = std::move(work)] {
              if (hook)
                  hook();
              return work();
          }))
    {
    }

    // Waits for the work as worker::waitShowingBusy() does; returns its
    // result or throws its failure.
    T result()
    {
        worker::waitShowingBusy([this](std::chrono::milliseconds timeout) {
            return m_future.wait_for(timeout) == std::future_status::ready;
        });
        return m_future.get();
    }

private:
    std::future<T> m_future;
};

// Runs blocking work on a worker thread while the window's thread waits for
// it, with the busy pointer once it takes longer than worker::busyAfter.
// Returns what the work returns or throws what it throws.
template <class Work>
std::invoke_result_t<Work> runOnWorker(Work &&work)
{
    return WorkerTask<std::invoke_result_t<Work>>(std::forward<Work>(work)).result();
}
