// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <functional>

// An event handler as the stored layout binds it: one argument, the object
// that raised the event.
using TNotifyEvent = std::function<void(QObject *Sender)>;
Q_DECLARE_METATYPE(TNotifyEvent)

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
