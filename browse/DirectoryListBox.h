// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/CurrentFolder.h"
#include "browse/core/FolderPath.h"
#include "browse/core/FolderVisit.h"
#include "platform/Control.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>

#include <chrono>

class FolderReadAhead;
class TFileListBox;
class TLabel;

// The entries of the folder list with their pictures and indentation.
class FolderEntryModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit FolderEntryModel(QObject *parent = nullptr);

    const QList<FolderEntry> &entries() const { return m_entries; }
    // folder is the current folder's path as shown, which a screen reader
    // reads out with its entry.
    void setEntries(QList<FolderEntry> entries, const QString &folder);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString description(const FolderEntry &entry) const;

    QList<FolderEntry> m_entries;
    QString m_folder;
    QIcon m_open;
    QIcon m_current;
    QIcon m_closed;
};

// The folder list: the current folder's path one level per entry, then its
// subfolders. A double-click or Enter enters the selected entry; a single
// click or the arrow keys only select. Entering a folder moves the linked
// file list to it and writes it, shortened to the label's width, into the
// linked label. The order in which the browsing controls follow the process's
// current directory is stated in CurrentFolder.h.
class TDirectoryListBox : public TControl<QListView>, public TLoadable
{
    Q_OBJECT
    Q_PROPERTY(QObject *DirLabel READ DirLabel WRITE setDirLabel)
    Q_PROPERTY(QObject *FileList READ FileList WRITE setFileList)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

public:
    explicit TDirectoryListBox(QWidget *parent = nullptr);

    QObject *DirLabel() const;
    void setDirLabel(QObject *label);
    QObject *FileList() const;
    void setFileList(QObject *list);
    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);

    QString Directory() const { return m_directory; }
    // Makes folder, which is already the process's current directory, the
    // one shown: rebuilds the list, moves the file list, sets the label.
    void showDirectory(const QString &folder);
    // Enters entry index of the list (a double-click or Enter on it).
    void openEntry(int index);
    // Enters the folder open() opens, then shows it as showDirectory() does.
    // Everything is read on a worker thread, and the process moved on
    // another, before anything changes: a wait given up (EAbandoned) leaves
    // the lists, the label and the current directory as they were.
    void enter(std::function<OpenedFolder()> open);

    const QList<FolderEntry> &Entries() const { return m_model.entries(); }

    // The read-ahead that Loaded() asks for its folder's subfolders before
    // reading them, or, for the current directory, that showStartFolder()
    // shows; its owner keeps it until then.
    void askReadAhead(FolderReadAhead *readAhead) { m_readAhead = readAhead; }
    // Shows the current directory, unless a read-ahead of the current
    // directory leaves it to showStartFolder(); the list, its label and its
    // file list show no folder until then.
    void Loaded() override;
    // Shows the folder the read-ahead of the current directory reads, as
    // showDirectory() does, once it has been read: waits for it as
    // worker::waitFor() does. Throws what the read threw, or EAbandoned for a
    // wait given up, with nothing shown. Does nothing without such a
    // read-ahead, or the second time.
    void showStartFolder();
    // Shows where the folder that the read-ahead of the current directory
    // reads lies, once it has been named within timeout: the label, the
    // entries down to it and its drive. Its subfolders and files follow with
    // showStartFolder(), below the entries shown, which stay as they are.
    // Does nothing without such a read-ahead, or once it has been shown.
    void showStartPlace(std::chrono::milliseconds timeout);

Q_SIGNALS:
    // After every change of the folder shown.
    void directoryChanged(const QString &folder);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    void openSelectedEntry();
    VisitRequest request() const;
    void show(FolderVisit visit);
    void showEntries(const FolderVisit &visit);
    void updateLabel();

    FolderEntryModel m_model;
    QString m_directory;
    Qt::CaseSensitivity m_case = Qt::CaseSensitive;
    TLabel *m_label = nullptr;
    TFileListBox *m_fileList = nullptr;
    FolderReadAhead *m_readAhead = nullptr;
    int m_itemHeight = 16;
    // On screen: the height scaled as the window is.
    int m_rowHeight = 16;
};
