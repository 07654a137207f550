// SPDX-License-Identifier: MIT
#include "browse/FolderWork.h"

#include "platform/Worker.h"

#include <utility>

namespace {

// What the first wait hands to the window's thread.
struct Opened
{
    OpenedFolder folder;
    FolderVisit visit;
};

} // namespace

FolderVisit visitOnWorker(std::function<OpenedFolder()> open, VisitRequest request)
{
    Opened opened = runOnWorker([open = std::move(open), request = std::move(request)] {
        OpenedFolder folder = open();
        FolderVisit visit = readFolder(folder.name(), request);
        return Opened{std::move(folder), std::move(visit)};
    });
    // The move on a worker of its own: one held by a share holds no later one,
    // and when it returns late it moves again into the folder chosen then.
    FolderChoice choice(std::move(opened.folder));
    runOnWorker([] { followChosenFolder(); });
    choice.keep();
    return std::move(opened.visit);
}

FolderVisit readOnWorker(const QString &folder, VisitRequest request)
{
    return runOnWorker([folder, request = std::move(request)] { return readFolder(folder, request); });
}

FolderVisit readAgainOnWorker(const QString &folder, VisitRequest request)
{
    return runOnWorker(
        [folder, request = std::move(request)] { return readFolder(openFolder(folder).name(), request); });
}

FolderVisit startOnWorker(const QString &folder, VisitRequest request)
{
    return runOnWorker([folder, request = std::move(request)] {
        chooseCurrentFolder();
        return readFolder(folder, request);
    });
}
