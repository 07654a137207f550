// SPDX-License-Identifier: MIT
#include "browse/core/FileNameList.h"

// Takes over the buffers, checking in debug builds only that both index lists are equally long;
// toStringList() gives each name its own copy.
FileNameList::FileNameList(QString chars, QList<quint32> starts, QList<quint16> lengths)
    : m_chars(std::move(chars)), m_starts(std::move(starts)), m_lengths(std::move(lengths))
{
    Q_ASSERT(m_starts.size() == m_lengths.size());
}

QStringList FileNameList::toStringList() const
{
    QStringList names;
    names.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        names.append(at(i));
    return names;
}
