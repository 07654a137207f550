// SPDX-License-Identifier: MIT
#include "platform/Accessible.h"

#include "platform/Control.h"
#include "platform/core/CaptionText.h"
#include "platform/Form.h"
#include "platform/Guard.h"
#include "platform/Image.h"
#include "platform/Label.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>

namespace {

int s_busy = 0;

// Tells a screen reader that the busy state of every shown window changed.
void announceBusy()
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.busy = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        QAccessibleStateChangeEvent event(window, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// A form is a window of its own (named by its caption), not a pane of one;
// busy while the program waits.
class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(TForm *form)
        : QAccessibleWidget(form, form->isWindow() ? QAccessible::Window : QAccessible::Pane)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = s_busy > 0;
        return s;
    }
};

// The drop-down lists of the layer: role combo box, named by their accessible name, their current
// entry as value and as read-only text; the list that drops down is their one child, as in Qt.
class AccessibleDropDown : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleDropDown(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) { }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = box()->accessibleName();
            return name.isEmpty() ? box()->currentText() : name;
        }
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    // The current entry as read-only text.
    QString text(int start, int end) const override { return box()->currentText().mid(start, end - start); }
    int characterCount() const override { return int(box()->currentText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }
};

// A closed drop-down list whose entry changes under the focus (an arrow key,
// a typed letter, the wheel) tells a screen reader that the focus is on the
// entry now chosen in the list that drops down, as a desktop's own
// drop-down lists do: Orca reads that entry out.
void announceChosenEntry(QComboBox *box)
{
    if (!QAccessible::isActive() || !box->hasFocus() || box->view()->isVisible() || box->currentIndex() < 0)
        return;
    QAccessibleEvent event(box->view(), QAccessible::Focus);
    event.setChild(box->currentIndex());
    QAccessible::updateAccessibility(&event);
}

// A label: static text named by its caption as drawn.
class AccessibleLabel : public QAccessibleWidget
{
public:
    explicit AccessibleLabel(TLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? shownCaption(static_cast<TLabel *>(widget())->Caption()) : name;
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *accessibleComponent(const QString &, QObject *object)
{
    if (auto *label = qobject_cast<TLabel *>(object))
        return new AccessibleLabel(label);
    if (auto *form = qobject_cast<TForm *>(object))
        return new AccessibleForm(form);
    if (auto *image = qobject_cast<TImage *>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    // The layer's drop-down lists, not the ones of Qt's own dialogs.
    if (auto *box = dynamic_cast<TControl<QComboBox> *>(object)) {
        connectGuarded(box, &QComboBox::currentIndexChanged, box, [box] { announceChosenEntry(box); });
        return new AccessibleDropDown(box);
    }
    return nullptr;
}

} // namespace

void installAccessibleComponents()
{
    QAccessible::installFactory(accessibleComponent);
}

void announceFocusedRow(QAbstractItemView *view, const QModelIndex &index)
{
    if (!QAccessible::isActive() || !index.isValid() || !view->hasFocus())
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // A row's place among the list's children is its number.
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}

AccessibleBusy::AccessibleBusy()
{
    if (s_busy++ == 0)
        announceBusy();
}

AccessibleBusy::~AccessibleBusy()
{
    if (--s_busy == 0)
        announceBusy();
}
