// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The items of the file list, in list order, kept compact for folders of a
// million files: the characters of all names in one buffer, and per item the
// start of its name in the buffer and its length. Items may share their
// characters (a name matched by two patterns of the mask). Copies are cheap
// and share the data.
class FileNameList
{
public:
    FileNameList() = default;
    // Item i is chars.mid(starts[i], lengths[i]); starts and lengths have the
    // same size.
    FileNameList(QString chars, QList<quint32> starts, QList<quint16> lengths);

    qsizetype size() const { return m_lengths.size(); }
    bool isEmpty() const { return m_lengths.isEmpty(); }

    // The item at index i, counted from 0.
    QString at(qsizetype i) const { return view(i).toString(); }
    // The same without a copy; valid as long as this list or a copy lives.
    QStringView view(qsizetype i) const { return QStringView(m_chars).mid(m_starts.at(i), m_lengths.at(i)); }

    QStringList toStringList() const;

private:
    QString m_chars;
    QList<quint32> m_starts;
    QList<quint16> m_lengths;
};
