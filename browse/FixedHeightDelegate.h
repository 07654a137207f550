// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

// Rows of a list at the list's item height, which it reads through the
// reference, so a later change of the height takes effect at the next layout.
// A list without the focus draws its selection in the palette's inactive
// colours, so that the selected row shows which list has the focus.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(const int &height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        if (!option.widget || !option.widget->hasFocus())
            shown.state &= ~QStyle::State_Active;
        QStyledItemDelegate::paint(painter, shown, index);
    }

private:
    const int &m_height;
};
