// SPDX-License-Identifier: MIT
#include "browse/FilterComboBox.h"

#include "browse/FileListBox.h"
#include "browse/OpenedListKeys.h"
#include "platform/core/Exceptions.h"
#include "platform/Guard.h"

using namespace Qt::StringLiterals;

// Turns a filter text into a drop-down list and applies the chosen entry's mask to a linked file
// list. setFilter() only stores the text; Loaded() splits it and fills the box and m_masks in
// parallel, so one index serves both. A user's choice passes through choose(), while selectEntry()
// changes only the box and m_chosen.
QList<FilterEntry> filterEntries(const QString &filter)
{
    QList<FilterEntry> entries;
    const QStringList parts = filter.split(u'|');
    // "A|*.a|B" has three parts: i = 0 makes a pair, and i = 2 stops the loop, as 3 < 3 fails.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries.append({parts[i], parts[i + 1]});
    return entries;
}

TFilterComboBox::TFilterComboBox(QWidget *parent) : TControl<QComboBox>(parent)
{
    setEditable(false);
    chooseWithKeysInOpenedList(this);
    // Only the user's choices (a click in the opened list, an arrow key, a
    // typed letter, the wheel) are reported, never a selection made by code.
    connectGuarded(this, &QComboBox::activated, this, [this](int index) { choose(index); });
}

void TFilterComboBox::setFilter(const QString &filter)
{
    m_filter = filter;
}

QObject *TFilterComboBox::FileList() const
{
    return m_fileList;
}

void TFilterComboBox::setFileList(QObject *list)
{
    m_fileList = qobject_cast<TFileListBox *>(list);
    if (list && !m_fileList)
        throw Exception(Messages::notAFileList(u"FileList"));
}

void TFilterComboBox::Loaded()
{
    const QList<FilterEntry> entries = filterEntries(m_filter);
    clear();
    m_masks.clear();
    for (const FilterEntry &entry : entries) {
        addItem(entry.text);
        m_masks << entry.mask;
    }
    setCurrentIndex(entries.isEmpty() ? -1 : 0);
    m_chosen = currentIndex();
}

QString TFilterComboBox::Mask() const
{
    const int index = currentIndex();
    // With no entry shown, every name pattern "*.*" stands in.
    return index >= 0 && index < m_masks.size() ? m_masks[index] : u"*.*"_s;
}

void TFilterComboBox::selectEntry(int index)
{
    setCurrentIndex(index);
    // Read back from the box, which may not have accepted the index.
    m_chosen = currentIndex();
}

void TFilterComboBox::choose(int index)
{
    if (index < 0 || index >= m_masks.size())
        return;
    if (m_fileList) {
        try {
            // The mask comes before OnChange, so a handler finds the file list already read anew.
            m_fileList->setMask(m_masks[index]);
        } catch (const EAbandoned &) {
            // Given up: the box shows the entry it showed before.
            setCurrentIndex(m_chosen);
            throw;
        }
    }
    m_chosen = index;
    fireEvent(OnChange, this);
}
