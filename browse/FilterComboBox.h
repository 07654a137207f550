// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"

#include <QComboBox>

class TFileListBox;

// The file-type list: a fixed drop-down list whose entries each stand for a
// mask. Choosing an entry sets the linked file list's mask, then raises
// OnChange. Selecting an entry from code only changes what is shown. The
// order in which the browsing controls follow the process's current
// directory is stated in CurrentFolder.h.
class TFilterComboBox : public TControl<QComboBox>, public TLoadable
{
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(QObject *FileList READ FileList WRITE setFileList)
    Q_PROPERTY(TNotifyEvent OnChange READ getOnChange WRITE setOnChange)

public:
    explicit TFilterComboBox(QWidget *parent = nullptr);

    QString Filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QObject *FileList() const;
    void setFileList(QObject *list);

    // The mask of the entry shown.
    QString Mask() const;
    // Shows entry index without setting the mask or raising OnChange.
    void selectEntry(int index);
    // The first entry whose mask is exactly mask, or -1.
    int entryOfMask(const QString &mask) const { return int(m_masks.indexOf(mask)); }

    TNotifyEvent OnChange;
    TNotifyEvent getOnChange() const { return OnChange; }
    void setOnChange(const TNotifyEvent &handler) { OnChange = handler; }

    void Loaded() override;

private:
    void choose(int index);

    QString m_filter;
    QStringList m_masks;
    TFileListBox *m_fileList = nullptr;
    // The entry last chosen or selected.
    int m_chosen = -1;
};

struct FilterEntry
{
    QString text;
    QString mask;

    friend bool operator==(const FilterEntry &, const FilterEntry &) = default;
};

// The entries of a filter text "text|mask|text|mask": pairs separated by
// "|"; a last text without a mask after it makes no entry.
QList<FilterEntry> filterEntries(const QString &filter);
