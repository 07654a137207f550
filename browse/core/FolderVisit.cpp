// SPDX-License-Identifier: MIT
#include "browse/core/FolderVisit.h"

#include "browse/core/FolderReader.h"
#include "browse/core/Volumes.h"

// Looks up the case rule of the folder's volume first, because readFolderLists() needs it to tell
// duplicate subfolders, then moves both lists into one result.
FolderVisit readFolder(const QString &folder, const VisitRequest &request)
{
    FolderVisit visit{folder, folderCaseSensitivity(folder), std::nullopt, std::nullopt};
    FolderLists lists =
        readFolderLists(folder, request.subfolders, request.fileMask, visit.caseSensitivity, request.locale);
    visit.subfolders = std::move(lists.subfolders);
    visit.files = std::move(lists.files);
    return visit;
}
