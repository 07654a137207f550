// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"

#include <chrono>
#include <functional>

class ComponentRegistry;

// A top-level window built from a stored layout. Components are placed by
// position, never by a layout manager: resizing the window moves nothing and
// shows no scroll bar.
class TForm : public TControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit TForm(QWidget *parent = nullptr);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }

    // Creates the components described by the layout at resourcePath.
    void loadLayout(const QString &resourcePath, const ComponentRegistry &registry);

    // Once the shown window's first frame has been drawn, runs action in the
    // message loop, or after latest should the window not be drawn by then:
    // without a compositor, a window mapped beneath others is drawn only once
    // it is uncovered.
    void afterFirstFrame(std::chrono::milliseconds latest, std::function<void()> action);

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};
