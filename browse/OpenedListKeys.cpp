// SPDX-License-Identifier: MIT
#include "browse/OpenedListKeys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

namespace {

// Makes the highlight keys choose entries while a combo box's list is open. An event filter on the
// popup's view passes such a key to the view first, then brings the combo box to the row the view
// reached. Other events go on to the view as usual.
bool movesHighlight(const QKeyEvent *event)
{
    // Alt with an arrow closes the list instead.
    if (event->modifiers() & Qt::AltModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

class OpenedListKeys : public QObject
{
public:
    explicit OpenedListKeys(QComboBox *list) : QObject(list), m_list(list) { list->view()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !movesHighlight(static_cast<QKeyEvent *>(event)))
            return false;
        // The list moves its highlight first; the entry it lands on is chosen.
        watched->event(event);
        const int row = m_list->view()->currentIndex().row();
        // No report when the view has no current row (-1) or the key moved nothing, such as Up on
        // row 0.
        if (row >= 0 && row != m_list->currentIndex()) {
            // setCurrentIndex() does not emit the activated signals, which Qt keeps for the user's
            // choices, so they follow by hand.
            m_list->setCurrentIndex(row);
            Q_EMIT m_list->activated(row);
            Q_EMIT m_list->textActivated(m_list->itemText(row));
        }
        // The view has already had the key; passing it on would move the highlight twice.
        return true;
    }

private:
    QComboBox *m_list;
};

} // namespace

void chooseWithKeysInOpenedList(QComboBox *list)
{
    new OpenedListKeys(list);
}
