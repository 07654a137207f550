// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

// Rows of a list at the list's item height, which it reads through the
// reference, so a later change of the height takes effect at the next layout.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(const int &height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    const int &m_height;
};
