// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <functional>
#include <type_traits>

// An event handler as the stored layout binds it: one argument, the object
// that raised the event.
using TNotifyEvent = std::function<void(QObject *Sender)>;
Q_DECLARE_METATYPE(TNotifyEvent)

// Runs an event handler through the application object, which shows any
// failure in the error box instead of letting it cross Qt's event loop.
void fireEvent(const TNotifyEvent &event, QObject *sender);

// Runs an action of the user (a gesture that a component answers by itself)
// and shows any failure it raises in the error box.
void guardAction(const std::function<void()> &action);

// Connects signal to handler as QObject::connect does, with the handler run
// through guardAction: whatever it throws is shown in the error box and never
// crosses Qt's event loop, which Qt's frames are not built to unwind. Every
// connection of a component goes through here. The handler takes all the
// signal's arguments or none; context ends the connection as in Qt.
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

// Position and size by edge, as the layout and the handlers speak of them.
template <class Base>
class TControl : public Base
{
public:
    using Base::Base;

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void setLeft(int v) { this->move(v, this->y()); }
    void setTop(int v) { this->move(this->x(), v); }
    void setWidth(int v) { this->resize(v, this->height()); }
    void setHeight(int v) { this->resize(this->width(), v); }
};

// Components that finish their set-up once every component of the window
// exists and the links between them are made, as their window is created.
class TLoadable
{
public:
    virtual ~TLoadable() = default;
    virtual void Loaded() = 0;
};
