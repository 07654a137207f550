// SPDX-License-Identifier: MIT
#include "browse/FolderWork.h"

#include "platform/Worker.h"

FolderVisit visitOnWorker(std::function<OpenedFolder()> open, VisitRequest request)
{
    return runOnWorker([open = std::move(open), request = std::move(request)](WorkerState &state) {
        return visitFolder(open(), request, [&state] { return state.keep(); });
    });
}

FolderVisit readOnWorker(const QString &folder, VisitRequest request)
{
    return runOnWorker([folder, request = std::move(request)] { return readFolder(folder, request); });
}
