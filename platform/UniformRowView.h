// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/UniformRows.h"

#include <QListView>
#include <QPersistentModelIndex>

// A list view whose rows all have one height and span its width, scrolled a row at a time.
// It shows, answers keys, the mouse and the wheel, and scrolls as a QListView in list mode with
// uniform item sizes does, but finds every row's place by arithmetic instead of laying the rows
// out one by one, so that showing, resizing and scrolling cost the same for any number of rows.
// Every row of the model is shown and enabled (no hidden rows); a selection is contiguous.
// Staying a QListView keeps Qt's accessibility for lists: one child per row, at its visualRect.
class UniformRowView : public QListView
{
    Q_OBJECT

public:
    explicit UniformRowView(QWidget *parent = nullptr);

    int rowHeight() const { return m_rowHeight; }
    // In pixels; a height under one pixel counts as one.
    void setRowHeight(int height);

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int verticalOffset() const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    UniformRows rows() const;
    bool isRow(const QModelIndex &index) const;
    QModelIndex rowIndex(int row) const;
    // The row at a point of the viewport as a click selects it, -1 where there is none.
    int rowUnder(const QPoint &point) const;
    QStyleOptionViewItem rowOption(const QStyleOptionViewItem &base, const QModelIndex &index) const;

    int m_rowHeight = 1;
    // The row under the mouse, drawn as such, as QAbstractItemView follows it.
    QPersistentModelIndex m_hover;
};
