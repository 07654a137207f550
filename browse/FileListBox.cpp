// SPDX-License-Identifier: MIT
#include "browse/FileListBox.h"

#include "browse/core/CurrentFolder.h"
#include "browse/core/FolderPath.h"
#include "browse/core/FolderReader.h"
#include "browse/core/Volumes.h"
#include "browse/FixedHeightDelegate.h"
#include "browse/FolderWork.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/ScreenScale.h"

namespace {

FolderReadAhead *s_readAhead = nullptr;

// The read of a folder in the order of the locale of the moment, for a worker.
auto folderRead(const QString &folder, const QString &mask)
{
    return [folder, mask, locale = QLocale()] { return readFolder(folder, {true, mask, locale}); };
}

} // namespace

FolderReadAhead::FolderReadAhead(const QString &folder, const QString &mask)
    : m_folder(folder), m_mask(mask), m_read(folderRead(folder, mask))
{
    s_readAhead = this;
}

FolderReadAhead::~FolderReadAhead()
{
    if (s_readAhead == this)
        s_readAhead = nullptr;
    // Never asked for: a start folder that does not answer must not keep
    // the program from ending.
    if (!m_filesSpent && !m_subfoldersSpent)
        m_read.abandon();
}

FolderVisit &FolderReadAhead::visit()
{
    if (!m_visit && !m_failure) {
        try {
            m_visit = m_read.result();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    return *m_visit;
}

std::optional<FileNameList> FolderReadAhead::takeFiles(const QString &folder, const QString &mask)
{
    if (!s_readAhead || s_readAhead->m_filesSpent)
        return std::nullopt;
    s_readAhead->m_filesSpent = true;
    if (folder != s_readAhead->m_folder || mask != s_readAhead->m_mask)
        return std::nullopt;
    return std::move(s_readAhead->visit().files);
}

std::optional<FolderVisit> FolderReadAhead::takeSubfolders(const QString &folder)
{
    if (!s_readAhead || s_readAhead->m_subfoldersSpent)
        return std::nullopt;
    s_readAhead->m_subfoldersSpent = true;
    if (folder != s_readAhead->m_folder)
        return std::nullopt;
    FolderVisit &visit = s_readAhead->visit();
    return FolderVisit{visit.folder, visit.caseSensitivity, std::move(visit.subfolders), std::nullopt};
}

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

TFileListBox::TFileListBox(QWidget *parent) : TControl<UniformRowView>(parent), m_directory(currentFolder())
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
    m_rowHeight = toScreen(height);
    setRowHeight(m_rowHeight);
}

void TFileListBox::setMask(const QString &mask)
{
    if (mask == m_mask)
        return;
    const QString previous = std::exchange(m_mask, mask);
    try {
        readFiles();
    } catch (const EAbandoned &) {
        m_mask = previous;
        throw;
    }
}

void TFileListBox::setDirectory(const QString &folder)
{
    if (sameFolder(folder, m_directory, folderCaseSensitivity(folder)))
        return;
    FolderVisit visit = visitOnWorker([folder] { return openFolder(folder); }, request());
    m_directory = visit.folder;
    if (visit.files)
        showNames(std::move(*visit.files));
}

void TFileListBox::showVisit(const QString &folder, FileNameList names)
{
    if (sameFolder(folder, m_directory, folderCaseSensitivity(folder)))
        return;
    m_directory = folder;
    if (m_created)
        showNames(std::move(names));
}

VisitRequest TFileListBox::request() const
{
    return {false, m_created ? std::optional(m_mask) : std::nullopt, QLocale()};
}

void TFileListBox::Loaded()
{
    m_created = true;
    readFiles();
}

void TFileListBox::readFiles()
{
    if (!m_created)
        return;
    // The read-ahead is of the folder the program started in, which is
    // still the current directory.
    std::optional<FileNameList> names = FolderReadAhead::takeFiles(m_directory, m_mask);
    if (!names)
        names = visitOnWorker([folder = m_directory] { return openFolder(folder); }, request()).files;
    showNames(std::move(*names));
}

void TFileListBox::showNames(FileNameList names)
{
    m_model.setNames(std::move(names));
    Q_EMIT itemsRead();
}
