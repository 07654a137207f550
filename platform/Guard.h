// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

// The one place where failures stop: every Qt entry point that can reach
// throwing code runs through guardAction (or fireEvent, connectGuarded), and
// what it throws is shown in the error box instead of crossing Qt's event
// loop, which Qt's frames are not built to unwind.

// The error box: the failure's message with the period rule, the error box
// title as caption, a stop icon and one OK button. EAbort shows nothing.
void showErrorBox(const std::exception &error);

// The caption of every error box; the application object sets its title here.
void setErrorBoxTitle(const QString &title);

// Runs an action of the user (a gesture that a component answers by itself)
// and shows any failure it raises in the error box.
void guardAction(const std::function<void()> &action);

// Runs an event handler, if there is one, as guardAction does.
void fireEvent(const TNotifyEvent &event, QObject *sender);

// Connects signal to handler as QObject::connect does, with the handler run
// through guardAction. Every connection of a component goes through here. The
// handler takes all the signal's arguments or none; context ends the
// connection as in Qt.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, const QObject *context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](const auto &...args) {
        guardAction([&] {
            if constexpr (std::is_invocable_v<const Handler &, decltype(args)...>)
                handler(args...);
            else
                handler();
        });
    });
}
