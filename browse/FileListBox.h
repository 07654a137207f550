// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"
#include "browse/core/FolderVisit.h"
#include "platform/Control.h"
#include "platform/UniformRowView.h"
#include "platform/Worker.h"

#include <QAbstractListModel>

#include <exception>
#include <optional>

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

// A folder's file list for a mask and its subfolders, read ahead on a worker
// thread in one reading, so that start-up builds the window meanwhile. The
// first file list and the first folder list read while this lives each take
// their part when it is of the same folder (and mask), and read for
// themselves otherwise; either way that part is then spent. A read that no
// list asked for is dropped, not waited for, when this goes. One at a time.
class FolderReadAhead
{
public:
    FolderReadAhead(const QString &folder, const QString &mask);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead &) = delete;
    FolderReadAhead &operator=(const FolderReadAhead &) = delete;

    // The names read ahead for folder and mask, if they are what the pending
    // read-ahead holds; throws what the read threw.
    static std::optional<FileNameList> takeFiles(const QString &folder, const QString &mask);
    // The subfolders read ahead for folder, with its volume's case, in the
    // same way.
    static std::optional<FolderVisit> takeSubfolders(const QString &folder);

private:
    // The read's result, waited for by the first list that takes a part.
    FolderVisit &visit();

    QString m_folder;
    QString m_mask;
    WorkerTask<FolderVisit> m_read;
    std::optional<FolderVisit> m_visit;
    std::exception_ptr m_failure;
    bool m_filesSpent = false;
    bool m_subfoldersSpent = false;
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
    // Moves to another folder and reads it; the same folder does nothing.
    void setDirectory(const QString &folder);
    // Shows names, read ahead for folder, which is already the current
    // directory; the same folder does nothing.
    void showVisit(const QString &folder, FileNameList names);
    // What a move of this list must read.
    VisitRequest request() const;

    // The items, in list order; reading them changes nothing.
    const FileNameList &Items() const { return m_model.names(); }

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
    int m_itemHeight = 13;
    // On screen: the height scaled as the window is.
    int m_rowHeight = 13;
    bool m_created = false;
};
