// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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

// What a worker and the thread waiting for it share. A folder that does not
// answer can hold a worker in the kernel for ever, so the waiting side may
// give up: the worker's late result is then dropped, and work that changes
// something asks keep() first and undoes its change when told no.
class WorkerState
{
public:
    // On the worker, before its one change that the waiting side must see:
    // false when the waiting side has given up. Once it has said yes, Escape
    // no longer gives the wait up.
    bool keep();

    // On the waiting side: whether the work has ended within timeout.
    bool finishedWithin(std::chrono::milliseconds timeout);
    // On the waiting side: notify runs once when the work ends, on the
    // worker's thread, or here at once when it has already ended. An empty
    // one stops it; once that returns, the previous one is no longer called.
    void whenFinished(std::function<void()> notify);
    // On the waiting side: gives up unless the work has ended or, without
    // force, has been kept. Returns whether it gave up.
    bool abandon(bool force);

protected:
    // With m_mutex held, once the work has ended.
    void markDone();

    std::mutex m_mutex;

private:
    std::condition_variable m_finished;
    std::function<void()> m_notify;
    bool m_done = false;
    bool m_kept = false;
    bool m_abandoned = false;
};

namespace worker {

// How long the window's thread waits for work before the pointer turns busy.
inline constexpr std::chrono::milliseconds BusyAfter{200};
// How long it waits without answering at all: work shorter than this never
// lets an event through.
inline constexpr std::chrono::milliseconds QuietWait{20};

// Waits on the window's thread for state's work. After QuietWait the windows
// go on painting while the mouse is refused. Keys reach a screen reader
// first; those it leaves are kept and go, in the order typed, to the focused
// control once the caller has unwound. Escape gives the wait up (EAbandoned,
// "Opération abandonnée") and drops the keys typed before it; closing a
// window gives it up silently (EAbort) and closes the window once the caller
// has unwound. After BusyAfter the busy pointer shows and the windows tell a
// screen reader they are busy. A wait in a window that has just been shown
// passes a shorter quiet time, so that its first frame is not held back.
void waitFor(WorkerState &state, std::chrono::milliseconds quiet = QuietWait);

// The test hooks: Start runs on the worker thread before each work (a test
// makes the work slow or fail there); Busy runs on the window's thread, with
// the window answering, once the pointer has turned busy in a wait.
enum class Hook { Start, Busy };

// For tests, while one lives: its hook is the one in force of its kind. The
// hook it stood in for comes back when it ends.
template <Hook Kind>
class ScopedHook
{
public:
    explicit ScopedHook(std::function<void()> hook);
    ~ScopedHook();
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

private:
    std::function<void()> m_previous;
};

using StartHook = ScopedHook<Hook::Start>;
using BusyHook = ScopedHook<Hook::Busy>;

// The start hook in force, handed to each worker as it starts.
std::function<void()> startHook();

// Workers whose work has not ended, given up or not: for tests, which wait
// for a late answer to have been dropped.
int running();

// Counts a worker while it lives.
class Running
{
public:
    Running();
    ~Running();
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
};

} // namespace worker

// Blocking work (reading a folder, writing a file) on a thread of its own,
// started at construction, so that the window's thread can go on meanwhile.
// The work must not touch widgets and owns everything it uses: a wait given
// up leaves it to end on its own, maybe never. Work that changes something
// the window relies on takes the state and asks keep() before it does. The
// result is taken once; dropping a task whose result was never taken gives
// its work up without waiting, as abandon() does: the window's thread never
// waits for a worker outside worker::waitFor().
template <class T>
class WorkerTask
{
public:
    explicit WorkerTask(std::function<T(WorkerState &)> work) : m_state(std::make_shared<State>())
    {
        std::thread([state = m_state, hook = worker::startHook(), work = std::move(work),
                     running = std::make_unique<worker::Running>()] {
            try {
                if (hook)
                    hook();
                if constexpr (std::is_void_v<T>) {
                    work(*state);
                    state->setResult();
                } else {
                    state->setResult(work(*state));
                }
            } catch (...) {
                state->setError(std::current_exception());
            }
        }).detach();
    }

    explicit WorkerTask(std::function<T()> work)
        : WorkerTask(std::function<T(WorkerState &)>([work = std::move(work)](WorkerState &) { return work(); }))
    { }

    ~WorkerTask()
    {
        if (!m_taken)
            m_state->abandon(true);
    }

    WorkerTask(const WorkerTask &) = delete;
    WorkerTask &operator=(const WorkerTask &) = delete;

    // Waits for the work as worker::waitFor() does, quiet as long as told;
    // returns its result or throws its failure, or EAbandoned or EAbort for
    // a wait given up.
    T result(std::chrono::milliseconds quiet = worker::QuietWait)
    {
        m_taken = true;
        worker::waitFor(*m_state, quiet);
        return m_state->take();
    }

    // Whether the work has ended within timeout; the thread that asks does
    // nothing else meanwhile, so it is for before any window shows.
    bool endedWithin(std::chrono::milliseconds timeout) { return m_state->finishedWithin(timeout); }

    // Gives the work up without waiting: its result will be dropped.
    void abandon()
    {
        m_taken = true;
        m_state->abandon(true);
    }

private:
    class State : public WorkerState
    {
    public:
        template <class... Value>
        void setResult(Value &&...value)
        {
            const std::lock_guard lock(m_mutex);
            if constexpr (!std::is_void_v<T>)
                m_value.emplace(std::forward<Value>(value)...);
            markDone();
        }
        void setError(std::exception_ptr error)
        {
            const std::lock_guard lock(m_mutex);
            m_error = std::move(error);
            markDone();
        }
        T take()
        {
            const std::lock_guard lock(m_mutex);
            if (m_error)
                std::rethrow_exception(m_error);
            if constexpr (!std::is_void_v<T>)
                return std::move(*m_value);
        }

    private:
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> m_value{};
        std::exception_ptr m_error;
    };

    std::shared_ptr<State> m_state;
    bool m_taken = false;
};

// Runs blocking work on a worker thread while the window's thread waits for
// it as worker::waitFor() does. Returns what the work returns or throws what
// it throws, or EAbandoned or EAbort for a wait given up.
template <class Work>
auto runOnWorker(Work &&work)
{
    if constexpr (std::is_invocable_v<Work, WorkerState &>) {
        using T = std::invoke_result_t<Work, WorkerState &>;
        return WorkerTask<T>(std::function<T(WorkerState &)>(std::forward<Work>(work))).result();
    } else {
        using T = std::invoke_result_t<Work>;
        return WorkerTask<T>(std::function<T()>(std::forward<Work>(work))).result();
    }
}
