// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The file list of a folder for a mask: every entry that is not a folder
// (symbolic links followed) and not hidden (its name begins with "."):
// regular files, links to files, broken links, FIFOs, sockets, devices.
// Entries are only listed, never opened. For each pattern of the mask in
// turn, every matching entry is added, so a name matched by two patterns
// stands twice, side by side. Each item is the name decoded without loss
// (decodeFileName()) with its control characters as displayName() shows
// them, sorted by NameOrder for locale; names that compare equal keep the order
// of their bytes. A folder that cannot be opened for reading gives an empty
// list, no error; one whose reading fails once opened (a share gone, the
// folder removed meanwhile) throws EInOutError with the system's error, so
// that no list ever holds part of a folder. A folder whose names hold more
// than 4 G bytes in all cannot be listed: EOutOfResources ("Impossible
// d'insérer une ligne").
FileNameList readFileList(const QString &folder, const QString &mask, const QLocale &locale = QLocale());

// The subfolders of a folder for the folder list: folders and links to
// folders, not hidden, sorted by NameOrder for locale. On a case-insensitive
// volume, of names that compare equal only the first by bytes is kept; on a
// case-sensitive one "Docs" and "docs" are two folders and both stay, side by
// side in the order of their bytes. The names are returned as they are on
// disk, decoded without loss (see displayName() for showing them). A folder that cannot be
// opened has no subfolders; a reading that fails and names beyond 4 G bytes
// throw as for readFileList().
QStringList readSubfolders(const QString &folder, Qt::CaseSensitivity volumeCase, const QLocale &locale = QLocale());

// Both lists from one reading of the folder, each as the functions above give
// it: the subfolders if asked, the file list if a mask is given.
struct FolderLists
{
    std::optional<QStringList> subfolders;
    std::optional<FileNameList> files;
};
FolderLists readFolderLists(const QString &folder, bool subfolders, const std::optional<QString> &mask,
                            Qt::CaseSensitivity volumeCase, const QLocale &locale);

// For tests, while one lives: hook runs on the reading thread after each
// batch of entries the system hands over, so that a test can make a folder
// fail half way through its reading. The hook it stood in for comes back
// when it ends.
class ReadBatchHook
{
public:
    explicit ReadBatchHook(std::function<void()> hook);
    ~ReadBatchHook();
    ReadBatchHook(const ReadBatchHook &) = delete;
    ReadBatchHook &operator=(const ReadBatchHook &) = delete;

private:
    std::function<void()> m_previous;
};
