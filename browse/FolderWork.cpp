// SPDX-License-Identifier: MIT
#include "browse/FolderWork.h"

#include "platform/Worker.h"

#include <QCoreApplication>

// Runs folder visits and plain reads on a worker and gives the waiting caller the result. For a
// visit, opening also happens on the worker, and two callbacks go along: one asks the worker's
// state whether the move still counts, the other posts a stranded visit to the application's
// thread.
FolderVisit visitOnWorker(std::function<OpenedFolder()> open, VisitRequest request,
                          std::function<void(FolderVisit)> stranded)
{
    return runOnWorker(
        [open = std::move(open), request = std::move(request), stranded = std::move(stranded)](WorkerState &state) {
            // The window's thread has stopped waiting: it hears of it through its event queue.
            const auto tell = [&stranded](const FolderVisit &visit) {
                if (!stranded)
                    return;
                // The queued call runs after this lambda has returned, so it carries its own
                // copies.
                const auto report = [stranded, visit] { stranded(visit); };
                QMetaObject::invokeMethod(qApp, report, Qt::QueuedConnection);
            };
            const auto keep = [&state] { return state.keep(); };
            return visitFolder(open(), request, keep, tell);
        });
}

FolderVisit readOnWorker(const QString &folder, VisitRequest request)
{
    return runOnWorker([folder, request = std::move(request)] { return readFolder(folder, request); });
}
