// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"
#include "browse/core/FolderVisit.h"
#include "platform/Control.h"
#include "platform/UniformRowView.h"

#include <QAbstractListModel>

class FolderReadAhead;

using namespace Qt::StringLiterals;

// The names of the file list as a model: one row per name, no object per name.
class FileNameModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    const FileNameList &names() const { return m_names; }
    void setNames(FileNameList names);

    // A search by the first letters typed asks for the index of row after row: this one
    // answers without the virtual calls of QAbstractListModel's.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    FileNameList m_names;
};

// The file list: the names of the files of its folder that match its mask,
// sorted with case ignored. It reads its folder when its window is created,
// when its mask changes and when it moves to another folder, never by itself;
// the reading runs on a worker thread while the window's thread waits, and
// a wait given up (EAbandoned) leaves mask, folder and names as they were.
// Its place in the order in which the browsing controls follow the process's
// current directory is stated in CurrentFolder.h.
class TFileListBox : public TControl<UniformRowView>, public TLoadable
{
    Q_OBJECT
    Q_PROPERTY(QString Mask READ Mask WRITE setMask)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

public:
    explicit TFileListBox(QWidget *parent = nullptr);

    // The mask of a new list.
    static QString defaultMask() { return u"*.*"_s; }
    QString Mask() const { return m_mask; }
    // A text that differs from the mask in any character is stored and the
    // folder read again; the same text does nothing.
    void setMask(const QString &mask);
    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);

    QString Directory() const { return m_directory; }
    // Shows names, read ahead for folder, which is already the current
    // directory, or, without them, reads its folder for itself (a wait, as a
    // new mask is); the same folder does nothing.
    void showVisit(const QString &folder, std::optional<FileNameList> names);
    // What a move of this list must read.
    VisitRequest request() const;

    // The items, in list order; reading them changes nothing.
    const FileNameList &Items() const { return m_model.names(); }

    // The read-ahead that the first read asks for its folder's names before
    // reading them; its owner keeps it until then. One of the current
    // directory leaves the first read to the linked folder list.
    void askReadAhead(FolderReadAhead *readAhead) { m_readAhead = readAhead; }
    // Reads the current directory, unless a read-ahead of the current
    // directory leaves it to the folder list; the list shows no folder until
    // then.
    void Loaded() override;

Q_SIGNALS:
    // After every completed read, for views and tests.
    void itemsRead();

private:
    void readFiles();
    void showNames(FileNameList names);

    FileNameModel m_model;
    QString m_mask = defaultMask();
    QString m_directory;
    FolderReadAhead *m_readAhead = nullptr;
    int m_itemHeight = 13;
    // On screen: the height scaled as the window is.
    int m_rowHeight = 13;
    bool m_created = false;
};
