// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"

#include <QLineEdit>

// A single-line text box. OnChange follows every change of the text once the
// window is built (the stored text is no change), OnClick a mouse click inside
// the box (entering it with Tab selects the whole text instead), OnExit the
// loss of the focus to another control of the same window (not to another
// window or a menu).
class TEdit : public TControl<QLineEdit>, public TLoadable
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(TNotifyEvent OnChange READ getOnChange WRITE setOnChange)
    Q_PROPERTY(TNotifyEvent OnClick READ getOnClick WRITE setOnClick)
    Q_PROPERTY(TNotifyEvent OnExit READ getOnExit WRITE setOnExit)

public:
    explicit TEdit(QWidget *parent = nullptr);

    TNotifyEvent OnChange;
    TNotifyEvent getOnChange() const { return OnChange; }
    void setOnChange(const TNotifyEvent &handler) { OnChange = handler; }
    TNotifyEvent OnClick;
    TNotifyEvent getOnClick() const { return OnClick; }
    void setOnClick(const TNotifyEvent &handler) { OnClick = handler; }
    TNotifyEvent OnExit;
    TNotifyEvent getOnExit() const { return OnExit; }
    void setOnExit(const TNotifyEvent &handler) { OnExit = handler; }

    void Loaded() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
    bool m_created = false;
};
