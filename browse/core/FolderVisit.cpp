// SPDX-License-Identifier: MIT
#include "browse/core/FolderVisit.h"

#include "browse/core/FolderReader.h"
#include "browse/core/Volumes.h"

// Reads the lists of a folder by the case sensitivity found for it, and for a visit moves into the
// folder only once they are complete.
FolderVisit readFolder(const QString &folder, const VisitRequest &request)
{
    FolderVisit visit{folder, folderCaseSensitivity(folder), std::nullopt, std::nullopt};
    FolderLists lists =
        readFolderLists(folder, request.subfolders, request.fileMask, visit.caseSensitivity, request.locale);
    visit.subfolders = std::move(lists.subfolders);
    visit.files = std::move(lists.files);
    return visit;
}

FolderVisit visitFolder(const OpenedFolder &folder, const VisitRequest &request, const std::function<bool()> &keep,
                        const std::function<void(const FolderVisit &)> &stranded)
{
    // An exception from the reading leaves here, before moveInto() is called, so the process stays
    // where it was.
    FolderVisit visit = readFolder(folder.name(), request);
    if (moveInto(folder, keep) == Move::Stranded)
        stranded(visit);
    return visit;
}
