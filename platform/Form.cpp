// SPDX-License-Identifier: MIT
#include "platform/Form.h"

#include "platform/Layout.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// Runs its action once, after the first expose of its window has been
// handled (which draws the window) or when its time is up.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWindow *window, std::chrono::milliseconds latest, std::function<void()> action)
        : QObject(window), m_action(std::move(action))
    {
        window->installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The expose is handled after this filter; the action waits its turn.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            const auto afterTheExpose = [this] { run(); };
            QMetaObject::invokeMethod(this, afterTheExpose, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run()
    {
        if (m_action)
            std::exchange(m_action, {})();
        deleteLater();
    }

    std::function<void()> m_action;
};

} // namespace

// Builds a window from a layout resource and announces when it closes.
TForm::TForm(QWidget *parent) : TControl<QWidget>(parent)
{
    setAutoFillBackground(true);
}

void TForm::loadLayout(const QString &resourcePath, const ComponentRegistry &registry)
{
    LayoutLoader(registry).load(this, readLayoutResource(resourcePath));
}

void TForm::afterFirstFrame(std::chrono::milliseconds latest, std::function<void()> action)
{
    QWindow *window = windowHandle();
    if (!window) {
        action();
        return;
    }
    new FirstFrameWatch(window, latest, std::move(action));
}

void TForm::closeEvent(QCloseEvent *event)
{
    TControl<QWidget>::closeEvent(event);
    // A refused close leaves the window open, so nothing is announced.
    if (event->isAccepted())
        Q_EMIT closed();
}
