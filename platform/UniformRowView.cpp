// SPDX-License-Identifier: MIT
#include "platform/UniformRowView.h"

#include "platform/Accessible.h"

#include <QAccessible>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStylePainter>

#include <algorithm>

namespace {

UniformRows::Place placeOf(QAbstractItemView::ScrollHint hint)
{
    switch (hint) {
    case QAbstractItemView::PositionAtTop:
        return UniformRows::Place::Top;
    case QAbstractItemView::PositionAtBottom:
        return UniformRows::Place::Bottom;
    case QAbstractItemView::PositionAtCenter:
        return UniformRows::Place::Center;
    default:
        return UniformRows::Place::Visible;
    }
}

// Tells a screen reader about a row by its number, which is its place among the list's children.
void announceRow(QWidget *view, QAccessible::Event kind, const QModelIndex &index)
{
    if (!QAccessible::isActive() || !index.isValid())
        return;
    QAccessibleEvent event(view, kind);
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}

QModelIndex firstOf(const QItemSelection &selection)
{
    return selection.isEmpty() ? QModelIndex() : QModelIndex(selection.first().topLeft());
}

} // namespace

UniformRowView::UniformRowView(QWidget *parent) : QListView(parent)
{
    // QListView's size hint for its contents then asks one row for its size, not every row.
    setUniformItemSizes(true);
}

void UniformRowView::setRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    doItemsLayout();
}

QRect UniformRowView::visualRect(const QModelIndex &index) const
{
    if (!isRow(index))
        return {};
    return {0, rows().rowY(index.row()), viewport()->width(), m_rowHeight};
}

QModelIndex UniformRowView::indexAt(const QPoint &point) const
{
    const int row = rowUnder(point);
    return row >= 0 && point.x() < viewport()->width() ? rowIndex(row) : QModelIndex();
}

void UniformRowView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    if (hint == EnsureVisible && viewport()->rect().contains(rect)) {
        setDirtyRegion(rect);
        return;
    }
    verticalScrollBar()->setValue(rows().topShowing(index.row(), placeOf(hint)));
}

void UniformRowView::doItemsLayout()
{
    // Nothing to lay out: a row's place follows from its number. QAbstractItemView's own
    // sets the scroll bars and repaints.
    QAbstractItemView::doItemsLayout();
}

QModelIndex UniformRowView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const UniformRows list = rows();
    if (list.count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rowIndex(0);
    const int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return rowIndex(std::max(row - 1, 0));
    case MoveDown:
    case MoveNext:
        return rowIndex(std::min(row + 1, list.count - 1));
    case MovePageUp:
        return rowIndex(list.pageUp(row));
    case MovePageDown:
        return rowIndex(list.pageDown(row));
    case MoveHome:
        return rowIndex(0);
    case MoveEnd:
        return rowIndex(list.count - 1);
    default:
        // One column: nothing to the left or right.
        return current;
    }
}

int UniformRowView::verticalOffset() const
{
    return verticalScrollBar()->value() * m_rowHeight;
}

void UniformRowView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    // The rows from the one under the rectangle's first corner to the one under its last.
    const int first = rowUnder(rect.topLeft());
    const int last = rowUnder(rect.bottomRight());
    QItemSelection selection;
    if (first >= 0 && last >= 0)
        selection.select(rowIndex(std::min(first, last)), rowIndex(std::max(first, last)));
    selectionModel()->select(selection, command);
}

void UniformRowView::updateGeometries()
{
    const UniformRows list = rows();
    // Rows span the viewport: nothing to scroll sideways.
    horizontalScrollBar()->setRange(0, 0);
    if (geometry().isEmpty() || list.count == 0) {
        verticalScrollBar()->setRange(0, 0);
    } else {
        verticalScrollBar()->setSingleStep(1);
        verticalScrollBar()->setPageStep(list.pageStep());
        verticalScrollBar()->setRange(0, list.lastTop());
    }
    QAbstractItemView::updateGeometries();
}

void UniformRowView::scrollContentsBy(int dx, int dy)
{
    // QListView's own stops the scroll to a clicked row that waits out a double click, and finds
    // no laid-out rows of its own to move.
    QListView::scrollContentsBy(dx, dy);
    const int pixels = dy * m_rowHeight;
    scrollDirtyRegion(dx, pixels);
    viewport()->scroll(dx, pixels);
}

void UniformRowView::paintEvent(QPaintEvent *event)
{
    if (!itemDelegate())
        return;
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    QStylePainter painter(viewport());
    const UniformRows list = rows();
    const int first = list.top + std::max(0, event->rect().top()) / m_rowHeight;
    const int last = std::min(list.count - 1, list.top + event->rect().bottom() / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        QStyleOptionViewItem option = rowOption(base, index);
        if (alternatingRowColors()) {
            option.features.setFlag(QStyleOptionViewItem::Alternate, row % 2 != 0);
            QStyleOptionViewItem background = option;
            background.state &= ~QStyle::State_Selected;
            painter.drawPrimitive(QStyle::PE_PanelItemViewRow, background);
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool UniformRowView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        m_hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void UniformRowView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    m_hover = indexAt(event->position().toPoint());
}

void UniformRowView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QListView's own numbers the row by a layout this view does not keep,
    // and speaks for a list without the focus.
    announceFocusedRow(this, current);
    QAbstractItemView::currentChanged(current, previous);
}

void UniformRowView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // As currentChanged.
    announceRow(this, QAccessible::SelectionAdd, firstOf(selected));
    announceRow(this, QAccessible::SelectionRemove, firstOf(deselected));
    QAbstractItemView::selectionChanged(selected, deselected);
}

UniformRows UniformRowView::rows() const
{
    // As QListView, run a layout that a change of the model left pending before answering: it
    // bounds the scroll bar, whose value is the top row.
    const_cast<UniformRowView *>(this)->executeDelayedItemsLayout();
    const bool shown = model() && model()->columnCount(rootIndex()) > 0;
    return {shown ? model()->rowCount(rootIndex()) : 0, m_rowHeight, viewport()->height(),
            verticalScrollBar()->value()};
}

bool UniformRowView::isRow(const QModelIndex &index) const
{
    return index.isValid() && index.model() == model() && index.parent() == rootIndex()
        && index.column() == modelColumn();
}

QModelIndex UniformRowView::rowIndex(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

int UniformRowView::rowUnder(const QPoint &point) const
{
    return point.x() < 0 ? -1 : rows().rowAt(point.y());
}

QStyleOptionViewItem UniformRowView::rowOption(const QStyleOptionViewItem &base, const QModelIndex &index) const
{
    QStyleOptionViewItem option = base;
    option.rect = visualRect(index);
    if (selectionModel() && selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    if (base.state & QStyle::State_Enabled)
        option.palette.setCurrentColorGroup(QPalette::Normal);
    const bool focus = hasFocus() || viewport()->hasFocus();
    // Rows are shown, never edited in place, so none is drawn as being edited.
    if (focus && index == currentIndex())
        option.state |= QStyle::State_HasFocus;
    option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
    return option;
}
