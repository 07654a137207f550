// SPDX-License-Identifier: MIT
#include "platform/Worker.h"

#include "platform/Accessible.h"
#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <deque>

namespace {

std::atomic<int> s_running = 0;
std::function<void()> s_startHook;
std::function<void()> s_busyHook;

std::function<void()> &hookOf(worker::Hook kind)
{
    return kind == worker::Hook::Start ? s_startHook : s_busyHook;
}

enum class WaitEnd { Finished, Escape, Closing };

// Keys typed while the window's thread waits, in the order typed: they go to
// the focused control once no wait runs any more, so typing ahead of a slow
// folder loses nothing.
struct TypedKey
{
    std::unique_ptr<QKeyEvent> event;
    // Where it was typed, for when no control has the focus any more.
    QPointer<QObject> receiver;
};
std::deque<TypedKey> s_typedAhead;
int s_waits = 0;
bool s_replaying = false;

std::unique_ptr<QKeyEvent> copyOf(const QKeyEvent &key)
{
    return std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                       key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat(),
                                       key.count());
}

// Where a key typed now goes: the focused control, or that of an opened list.
QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// Sent rather than posted: a key whose control starts another wait leaves
// the keys after it queued ahead of those typed during that wait.
void replayTypedAhead()
{
    if (s_waits > 0 || s_replaying)
        return;
    const QScopedValueRollback replaying(s_replaying, true);
    while (!s_typedAhead.empty() && s_waits == 0) {
        const TypedKey key = std::move(s_typedAhead.front());
        s_typedAhead.pop_front();
        QObject *target = keyTarget();
        if (!target)
            target = key.receiver;
        if (target)
            QCoreApplication::sendEvent(target, key.event.get());
    }
}

// Counts a wait while it runs; once the last one has ended and the handler
// that waited has unwound, the keys typed meanwhile are applied.
class TypingAhead
{
public:
    TypingAhead() { ++s_waits; }
    ~TypingAhead()
    {
        if (--s_waits == 0 && !s_typedAhead.empty())
            QMetaObject::invokeMethod(qApp, &replayTypedAhead, Qt::QueuedConnection);
    }
    TypingAhead(const TypingAhead &) = delete;
    TypingAhead &operator=(const TypingAhead &) = delete;
};

// The window's thread while it waits: events that only show (painting,
// resizing, exposing) go through; keys are kept for later and the rest of
// input is refused, except Escape and closing a window, which end the wait.
class ModalWait : public QObject
{
public:
    explicit ModalWait(WorkerState &state) : m_state(state)
    {
        // The worker tells this thread through its event queue; a call still
        // queued when the wait goes is dropped with it.
        m_state.whenFinished([this] {
            const auto finished = [this] { end(WaitEnd::Finished); };
            QMetaObject::invokeMethod(this, finished, Qt::QueuedConnection);
        });
        m_busy.setSingleShot(true);
        m_busy.callOnTimeout(this, [this] {
            m_cursor.emplace();
            m_reportedBusy.emplace();
            if (s_busyHook)
                s_busyHook();
        });
    }

    ~ModalWait() override { m_state.whenFinished({}); }

    WaitEnd run(std::chrono::milliseconds alreadyWaited)
    {
        m_busy.start(std::max(worker::BusyAfter - alreadyWaited, std::chrono::milliseconds(0)));
        qApp->installEventFilter(this);
        m_loop.exec(QEventLoop::AllEvents);
        qApp->removeEventFilter(this);
        return *m_end;
    }

    // The window whose closing ended the wait.
    QWidget *closing() const { return m_closing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return keyDuringWait(watched, static_cast<QKeyEvent *>(event));
        case QEvent::ShortcutOverride:
            // Taken by the focused control: no shortcut acts during the
            // wait, and the key comes on as a key press to be kept.
            event->accept();
            return true;
        case QEvent::Close:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
                m_state.abandon(true);
                m_closing = static_cast<QWidget *>(watched);
                event->ignore();
                s_typedAhead.clear();
                end(WaitEnd::Closing);
                return true;
            }
            return false;
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }

private:
    // A window hands its keys on to its focused control: they pass the
    // window, where the screen reader's bridge reads them first (it gives
    // back those that are not its own commands), and are kept at the control.
    bool keyDuringWait(QObject *watched, QKeyEvent *key)
    {
        if (!watched->isWidgetType())
            return false;
        if (key->key() != Qt::Key_Escape) {
            s_typedAhead.push_back({copyOf(*key), watched});
            return true;
        }
        // What was typed before Escape was meant for what it gives up.
        if (key->type() == QEvent::KeyPress && m_state.abandon(false)) {
            s_typedAhead.clear();
            end(WaitEnd::Escape);
        }
        return true;
    }

    // The first end counts: the work may end just after Escape gave it up.
    void end(WaitEnd how)
    {
        if (m_end)
            return;
        m_end = how;
        m_busy.stop();
        m_loop.quit();
    }

    WorkerState &m_state;
    QEventLoop m_loop;
    QTimer m_busy;
    std::optional<BusyCursor> m_cursor;
    std::optional<AccessibleBusy> m_reportedBusy;
    TypingAhead m_typingAhead;
    QPointer<QWidget> m_closing;
    std::optional<WaitEnd> m_end;
};

} // namespace

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

bool WorkerState::keep()
{
    const std::lock_guard lock(m_mutex);
    if (m_abandoned)
        return false;
    m_kept = true;
    return true;
}

bool WorkerState::finishedWithin(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_finished.wait_for(lock, timeout, [this] { return m_done; });
}

bool WorkerState::abandon(bool force)
{
    const std::lock_guard lock(m_mutex);
    if (m_done || (m_kept && !force))
        return false;
    m_abandoned = true;
    return true;
}

void WorkerState::whenFinished(std::function<void()> notify)
{
    const std::lock_guard lock(m_mutex);
    m_notify = std::move(notify);
    if (m_done && m_notify)
        m_notify();
}

void WorkerState::markDone()
{
    m_done = true;
    m_finished.notify_all();
    if (m_notify)
        m_notify();
}

namespace worker {

void waitFor(WorkerState &state, std::chrono::milliseconds quiet)
{
    if (state.finishedWithin(quiet))
        return;
    ModalWait wait(state);
    switch (wait.run(quiet)) {
    case WaitEnd::Finished:
        return;
    case WaitEnd::Escape:
        throw EAbandoned(Messages::operationAbandoned());
    case WaitEnd::Closing:
        // The window closes once the handler that waited has unwound.
        if (QWidget *window = wait.closing())
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        throw EAbort();
    }
}

template <Hook Kind>
ScopedHook<Kind>::ScopedHook(std::function<void()> hook) : m_previous(std::exchange(hookOf(Kind), std::move(hook)))
{ }

template <Hook Kind>
ScopedHook<Kind>::~ScopedHook()
{
    hookOf(Kind) = std::move(m_previous);
}

template class ScopedHook<Hook::Start>;
template class ScopedHook<Hook::Busy>;

std::function<void()> startHook()
{
    return s_startHook;
}

int running()
{
    return s_running;
}

Running::Running()
{
    ++s_running;
}

Running::~Running()
{
    --s_running;
}

} // namespace worker
