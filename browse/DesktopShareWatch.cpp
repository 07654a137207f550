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

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

struct DesktopShareWatch::State
{
    QMutex mutex;
    QEventLoop *loop = nullptr; // while the thread listens
    bool stopped = false; // the watch has ended
};

namespace {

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
    }).detach();
}

DesktopShareWatch::~DesktopShareWatch()
{
    const QMutexLocker lock(&m_state->mutex);
    m_state->stopped = true;
    if (m_state->loop)
        QMetaObject::invokeMethod(m_state->loop, &QEventLoop::quit, Qt::QueuedConnection);
}

#include "DesktopShareWatch.moc"
