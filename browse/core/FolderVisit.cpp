// SPDX-License-Identifier: MIT
#include "browse/core/FolderVisit.h"

#include "browse/core/FolderReader.h"
#include "browse/core/Volumes.h"

FolderVisit readFolder(const QString &folder, const VisitRequest &request)
{
    FolderVisit visit{folder, folderCaseSensitivity(folder), std::nullopt, std::nullopt};
    if (request.subfolders)
        visit.subfolders = readSubfolders(folder, visit.caseSensitivity, request.locale);
    if (request.fileMask)
        visit.files = readFileList(folder, *request.fileMask, request.locale);
    return visit;
}

FolderVisit visitFolder(const OpenedFolder &folder, const VisitRequest &request, const std::function<bool()> &keep)
{
    FolderVisit visit = readFolder(folder.name(), request);
    moveInto(folder, keep);
    return visit;
}
