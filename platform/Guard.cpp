// SPDX-License-Identifier: MIT
#include "platform/Guard.h"

#include "platform/core/ErrorText.h"
#include "platform/core/Exceptions.h"
#include "platform/MessageBox.h"

#include <QApplication>

namespace {

// Turns exceptions from actions and event handlers into an error box captioned with s_title.
// fireEvent runs through guardAction, which hands what it catches to showErrorBox.
QString s_title;

QString messageOf(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const Exception *>(&error))
        return e->Message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

void showErrorBox(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    MessageBox::critical(QApplication::activeWindow(), s_title, errorBoxText(messageOf(error)));
}

void setErrorBoxTitle(const QString &title)
{
    s_title = title;
}

void guardAction(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        showErrorBox(error);
    }
}

void fireEvent(const TNotifyEvent &event, QObject *sender)
{
    // Calling an empty std::function throws, so without this test each unbound event would open an
    // error box.
    if (event)
        guardAction([&] { event(sender); });
}
