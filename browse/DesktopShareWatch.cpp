// SPDX-License-Identifier: MIT
#include "browse/DesktopShareWatch.h"

#include "platform/Guard.h"
#include "platform/Worker.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

struct DesktopShareWatch::State
{
    QMutex mutex;
    QEventLoop *loop = nullptr; // while the thread listens
    bool stopped = false; // the watch has ended
    bool ended = false; // the thread is done with the bus
    QWaitCondition endedChanged;
};

namespace {

// How long the watch's end waits for its thread to let the bus go, so that it
// does not do so while the program tears Qt's D-Bus down; a thread that the
// bus holds longer is left to it.
constexpr unsigned long LetGoOfTheBus = 250;

// The session bus as libdbus would find it, but never one started for the
// occasion: a bus launched for a display would outlive the program.
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime + u"/bus"_s).exists())
        return u"unix:path="_s + runtime + u"/bus"_s;
    return {};
}

class Listener : public QObject
{
    Q_OBJECT

public:
    explicit Listener(std::function<void()> heard) : m_heard(std::move(heard)) { }

public Q_SLOTS:
    void heard(const QDBusMessage &) { m_heard(); }

private:
    std::function<void()> m_heard;
};

} // namespace

DesktopShareWatch::DesktopShareWatch(QObject *context, std::function<void()> changed)
    : m_state(std::make_shared<State>())
{
    const QString address = sessionBusAddress();
    if (address.isEmpty())
        return;
    m_started = true;
    static std::atomic<int> connections = 0;
    const QString name = u"norvale-desktop-shares-"_s + QString::number(++connections);
    QPointer<QObject> receiver(context);
    std::thread([state = m_state, address, name, receiver, changed = std::move(changed),
                 running = std::make_unique<worker::Running>()] {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address, name);
            Listener listener([receiver, changed, state] {
                QCoreApplication *application = QCoreApplication::instance();
                if (!application)
                    return;
                QMetaObject::invokeMethod(
                    application,
                    [receiver, changed, state] {
                        bool stopped = false;
                        {
                            const QMutexLocker lock(&state->mutex);
                            stopped = state->stopped;
                        }
                        if (!stopped && receiver)
                            guardAction(changed);
                    },
                    Qt::QueuedConnection);
            });
            const QString path = u"/org/gtk/vfs/mounttracker"_s;
            const QString tracker = u"org.gtk.vfs.MountTracker"_s;
            // Any sender: gvfsd may start after the program.
            if (bus.isConnected() && bus.connect({}, path, tracker, u"Mounted"_s, &listener, SLOT(heard(QDBusMessage)))
                && bus.connect({}, path, tracker, u"Unmounted"_s, &listener, SLOT(heard(QDBusMessage)))) {
                QEventLoop loop;
                bool stopped = false;
                {
                    const QMutexLocker lock(&state->mutex);
                    stopped = state->stopped;
                    state->loop = &loop;
                }
                if (!stopped)
                    loop.exec();
                const QMutexLocker lock(&state->mutex);
                state->loop = nullptr;
            }
        }
        QDBusConnection::disconnectFromBus(name);
        const QMutexLocker lock(&state->mutex);
        state->ended = true;
        state->endedChanged.wakeAll();
    }).detach();
}

DesktopShareWatch::~DesktopShareWatch()
{
    const QMutexLocker lock(&m_state->mutex);
    m_state->stopped = true;
    if (m_state->loop)
        QMetaObject::invokeMethod(m_state->loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (m_started && !m_state->ended)
        m_state->endedChanged.wait(&m_state->mutex, LetGoOfTheBus);
}

#include "DesktopShareWatch.moc"
