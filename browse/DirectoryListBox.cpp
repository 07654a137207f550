// SPDX-License-Identifier: MIT
#include "browse/DirectoryListBox.h"

#include "browse/core/CurrentFolder.h"
#include "browse/core/FitPath.h"
#include "browse/core/FolderReader.h"
#include "browse/core/NameOrder.h"
#include "browse/core/Volumes.h"
#include "browse/FileListBox.h"
#include "browse/FixedHeightDelegate.h"
#include "browse/FolderReadAhead.h"
#include "browse/FolderWork.h"
#include "browse/ListPicture.h"
#include "platform/Accessible.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/Guard.h"
#include "platform/Label.h"
#include "platform/ScreenScale.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// In the layout's pixels, which grow with the screen's logical resolution.
constexpr int IndentStep = 7;
const QSize PictureSize(16, 15);

// Rows of the list's item height, each entry indented by its depth.
class FolderEntryDelegate : public FixedHeightDelegate
{
public:
    // The height arrives by reference: the list passes its own m_rowHeight, which setItemHeight()
    // changes later. The indent is scaled once, here.
    FolderEntryDelegate(const int &height, QObject *parent)
        : FixedHeightDelegate(height, parent), m_indent(toScreen(IndentStep))
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        // Moving only the left edge narrows the row and leaves its right edge in place. With an
        // unscaled step of 7, an entry at depth 2 starts 14 pixels further in.
        indented.rect.setLeft(option.rect.left() + m_indent * index.data(Qt::UserRole).toInt());
        FixedHeightDelegate::paint(painter, indented, index);
    }

private:
    int m_indent;
};

} // namespace

FolderEntryModel::FolderEntryModel(QObject *parent)
    : QAbstractListModel(parent), m_open(listPicture(u"OPENFOLDER"_s)), m_current(listPicture(u"CURRENTFOLDER"_s)),
      m_closed(listPicture(u"CLOSEDFOLDER"_s))
{ }

// The reset makes an attached view drop its current entry and selection, so the caller has to set
// them again afterwards, as showEntries() does.
void FolderEntryModel::setEntries(QList<FolderEntry> entries, const QString &folder)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_folder = folder;
    endResetModel();
}

// Levels are spoken from 1 while depths count from 0: an entry of depth 0 is read out as level 1.
// The current folder's entry also gets the whole path.
QString FolderEntryModel::description(const FolderEntry &entry) const
{
    // The indentation that shows the level on screen is silent.
    const int level = entry.depth + 1;
    if (entry.kind == FolderEntryKind::Current)
        return Messages::currentFolderEntry(m_folder, level);
    return Messages::folderLevel(level);
}

int FolderEntryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no entry has children, as the depth is only data of the row.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FolderEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FolderEntry &entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // Only the text handed to the view is converted. The entries keep their own text, and
        // openEntry() builds its path from them.
        return visibleText(displayName(entry.text));
    case Qt::DecorationRole:
        return entry.kind == FolderEntryKind::Open   ? m_open
            : entry.kind == FolderEntryKind::Current ? m_current
                                                     : m_closed;
    case Qt::UserRole:
        return entry.depth;
    case Qt::AccessibleDescriptionRole:
        return description(entry);
    default:
        return {};
    }
}

TDirectoryListBox::TDirectoryListBox(QWidget *parent) : TControl<QListView>(parent)
{
    setModel(&m_model);
    setItemDelegate(new FolderEntryDelegate(m_rowHeight, this));
    setUniformItemSizes(true);
    setIconSize(toScreen(PictureSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QObject *TDirectoryListBox::DirLabel() const
{
    return m_label;
}

void TDirectoryListBox::setDirLabel(QObject *label)
{
    // An object of another type leaves the link empty before the exception is thrown; a null one
    // simply unlinks the label.
    m_label = qobject_cast<TLabel *>(label);
    if (label && !m_label)
        throw Exception(Messages::notALabel(u"DirLabel"));
    updateLabel();
}

QObject *TDirectoryListBox::FileList() const
{
    return m_fileList;
}

void TDirectoryListBox::setFileList(QObject *list)
{
    m_fileList = qobject_cast<TFileListBox *>(list);
    if (list && !m_fileList)
        throw Exception(Messages::notAFileList(u"FileList"));
}

void TDirectoryListBox::setItemHeight(int height)
{
    // The unscaled height is kept for ItemHeight(), the scaled one for the rows. The new layout is
    // needed because the view does not notice that the row height has changed.
    m_itemHeight = height;
    m_rowHeight = toScreen(height);
    doItemsLayout();
}

void TDirectoryListBox::Loaded()
{
    if (m_readAhead && m_readAhead->readsCurrentFolder())
        return;
    // Named here, not when made: a list made for start-up never asks.
    m_directory = currentFolder();
    std::optional<FolderVisit> visit;
    // The pointer is cleared as the read-ahead is used, so it serves one load. It may have nothing
    // for this folder, and the list then reads the subfolders itself.
    if (m_readAhead)
        visit = std::exchange(m_readAhead, nullptr)->takeSubfolders(m_directory);
    if (!visit)
        visit = startOnWorker(m_directory, {true, std::nullopt, QLocale()});
    showEntries(*visit);
    updateLabel();
    // The drive selector, which may have been loaded first, follows.
    Q_EMIT directoryChanged(m_directory);
}

void TDirectoryListBox::showStartFolder()
{
    if (!m_readAhead || !m_readAhead->readsCurrentFolder())
        return;
    // Cleared before the wait, so a second call does nothing even if this one throws. The visit is
    // complete before show() runs, which is why a failure changes nothing on screen.
    FolderVisit visit = std::exchange(m_readAhead, nullptr)->takeVisit(request().fileMask);
    show(std::move(visit));
}

void TDirectoryListBox::showStartPlace(std::chrono::milliseconds timeout)
{
    if (!m_readAhead || !m_readAhead->readsCurrentFolder())
        return;
    // The read-ahead is only looked at here and stays set, since showStartFolder() has yet to take
    // the full visit from it.
    const std::optional<FolderVisit> place = m_readAhead->namedWithin(timeout);
    if (!place)
        return;
    showEntries(*place);
    updateLabel();
    Q_EMIT directoryChanged(m_directory);
}

void TDirectoryListBox::showDirectory(const QString &folder)
{
    // The read ends before show() starts, so an exception from it leaves the old folder displayed.
    show(readOnWorker(folder, request()));
}

void TDirectoryListBox::openEntry(int index)
{
    if (index < 0 || index >= m_model.entries().size())
        return;
    const QString path = entryPath(m_directory, m_model.entries(), index, HostPathStyle);
    // The current folder has an entry of its own, and opening that one must not read everything
    // again.
    if (sameFolder(path, m_directory, m_case))
        return;
    // The path is captured by value because the opening runs on another thread.
    enter([path] { return openFolder(path); });
}

void TDirectoryListBox::enter(std::function<OpenedFolder()> open)
{
    show(visitOnWorker(std::move(open), request()));
}

VisitRequest TDirectoryListBox::request() const
{
    // Without a linked file list there is no file mask to ask for.
    return {true, m_fileList ? m_fileList->request().fileMask : std::nullopt, QLocale()};
}

void TDirectoryListBox::show(FolderVisit visit)
{
    // This goes first: it sets m_directory, which the file list, the label and the signal below
    // all use. The signal goes last, so its receivers find the controls already moved.
    showEntries(visit);
    if (m_fileList)
        m_fileList->showVisit(m_directory, std::move(visit.files));
    updateLabel();
    Q_EMIT directoryChanged(m_directory);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Handled here and not passed on, so that the view does not act on the key as well.
        openSelectedEntry();
        return;
    }
    TControl<QListView>::keyPressEvent(event);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    TControl<QListView>::mouseDoubleClickEvent(event);
    // Anywhere in the list, also below the last entry.
    if (event->button() == Qt::LeftButton)
        openSelectedEntry();
}

void TDirectoryListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Not QListView's own, which tells a screen reader the list has the focus
    // also when a drive change moved its entry.
    announceFocusedRow(this, current);
    QAbstractItemView::currentChanged(current, previous);
}

QItemSelectionModel::SelectionFlags TDirectoryListBox::selectionCommand(const QModelIndex &index, const QEvent *) const
{
    // One entry stays selected: a click beside the entries or with Ctrl
    // leaves the selection as it is.
    return index.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
}

void TDirectoryListBox::openSelectedEntry()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    // The row number is copied out because opening the entry resets the model, which makes the
    // index invalid.
    if (!selected.isEmpty())
        guardAction([this, row = selected.first().row()] { openEntry(row); });
}

void TDirectoryListBox::showEntries(const FolderVisit &visit)
{
    m_directory = visit.folder;
    m_case = visit.caseSensitivity;
    QList<FolderEntry> entries = pathEntries(m_directory, HostPathStyle);
    // The last path entry is the current folder, so its row is taken before the subfolders are
    // appended. With four path entries it is row 3, and the subfolders start at row 4.
    const qsizetype current = entries.size() - 1;
    // A visit without subfolders, such as a start folder that has only been named, shows just the
    // path.
    appendSubfolders(entries, visit.subfolders.value_or(QStringList()));
    const QString shown = visibleText(displayName(m_directory));
    m_model.setEntries(std::move(entries), shown);
    // Where am I: the folder list names the folder it shows.
    setAccessibleDescription(shown);
    // This must follow setEntries(), whose reset clears the current entry. Through
    // selectionCommand() it also selects the row.
    setCurrentIndex(m_model.index(int(current)));
}

void TDirectoryListBox::updateLabel()
{
    if (!m_label)
        return;
    const QFontMetrics metrics(m_label->font());
    // The label's own width, as it does not size itself; were it to, the
    // list's width would be the measure.
    const int width = m_label->AutoSize() ? this->width() : m_label->width();
    // The caption keeps the folder's own bytes; it is measured as drawn.
    m_label->setCaption(FitPathToWidth(
        displayName(m_directory),
        [&metrics](const QString &text) { return metrics.horizontalAdvance(visibleText(text)); }, width,
        HostPathStyle));
}
