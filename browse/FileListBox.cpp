// SPDX-License-Identifier: MIT
#include "browse/FileListBox.h"

#include "browse/core/CurrentFolder.h"
#include "browse/core/FolderPath.h"
#include "browse/core/Volumes.h"
#include "browse/FixedHeightDelegate.h"
#include "browse/FolderReadAhead.h"
#include "browse/FolderWork.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/ScreenScale.h"

// Keeps the file names of one folder in a flat model and shows them as rows of one height. A new
// mask, a move to another folder or the window's creation leads to readFiles(), which asks a
// read-ahead at the first read and otherwise waits for a worker; showNames() then replaces the
// model's whole list and emits itemsRead(). showVisit() skips the reading when it is handed the
// names. Until Loaded() sets m_created nothing is read, so a mask or folder set earlier is only
// stored.
void FileNameModel::setNames(FileNameList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

QModelIndex FileNameModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_names.size())
        return {};
    return createIndex(row, 0);
}

int FileNameModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileNameModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_names.size())
        return {};
    return visibleText(m_names.at(index.row()));
}

TFileListBox::TFileListBox(QWidget *parent) : TControl<UniformRowView>(parent)
{
    setModel(&m_model);
    setItemDelegate(new FixedHeightDelegate(m_rowHeight, this));
    setRowHeight(m_rowHeight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
}

void TFileListBox::setItemHeight(int height)
{
    m_itemHeight = height;
    // The delegate holds a reference to m_rowHeight and sees the new value by itself; the view has
    // to be told.
    m_rowHeight = toScreen(height);
    setRowHeight(m_rowHeight);
}

void TFileListBox::setMask(const QString &mask)
{
    if (mask == m_mask)
        return;
    // Stored before the read, as request() passes m_mask to the worker. Putting the old mask back
    // after a wait given up lets the same new mask be tried again, instead of counting as
    // unchanged.
    const QString previous = std::exchange(m_mask, mask);
    try {
        readFiles();
    } catch (const EAbandoned &) {
        m_mask = previous;
        throw;
    }
}

void TFileListBox::showVisit(const QString &folder, std::optional<FileNameList> names)
{
    if (sameFolder(folder, m_directory, folderCaseSensitivity(folder)))
        return;
    m_directory = folder;
    if (!m_created)
        return;
    if (names)
        showNames(std::move(*names));
    else
        readFiles();
}

VisitRequest TFileListBox::request() const
{
    // No mask before Loaded(), when showVisit() would only store the folder.
    return {false, m_created ? std::optional(m_mask) : std::nullopt, QLocale()};
}

void TFileListBox::Loaded()
{
    m_created = true;
    if (m_readAhead && m_readAhead->readsCurrentFolder()) {
        // Dropped unasked: the names arrive through showVisit(), which shows them now that
        // m_created is set.
        m_readAhead = nullptr;
        return;
    }
    // Named here, not when made: a list made for start-up never asks.
    if (m_directory.isEmpty())
        m_directory = currentFolder();
    readFiles();
}

void TFileListBox::readFiles()
{
    // Before its window is made, or before start-up has shown a folder, the
    // list has nothing to read.
    if (!m_created || m_directory.isEmpty())
        return;
    std::optional<FileNameList> names;
    if (m_readAhead)
        names = std::exchange(m_readAhead, nullptr)->takeFiles(m_directory, m_mask);
    if (!names)
        // The folder shown is the current directory already: nothing moves.
        names = readAgainOnWorker(m_directory, request()).files;
    showNames(std::move(*names));
}

void TFileListBox::showNames(FileNameList names)
{
    m_model.setNames(std::move(names));
    Q_EMIT itemsRead();
}
