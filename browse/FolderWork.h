// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FolderVisit.h"

#include <functional>

// The folder work of the lists, on a worker thread while the window's thread
// waits, answering, for it: a folder on a share that does not answer leaves
// the window alive, and Escape gives the wait up with nothing changed.

// Opens a folder with open(), reads it as request asks and moves into it.
// Throws what the work throws, or EAbandoned when the wait is given up: the
// current directory is then where it was, even if the folder answers later,
// unless the way back fails. Then the process is in the folder after all, and
// stranded is called later on the window's thread with what was read, for the
// window to follow; an empty one where the folder is the one shown anyway.
FolderVisit visitOnWorker(std::function<OpenedFolder()> open, VisitRequest request,
                          std::function<void(FolderVisit)> stranded);

// Reads a folder without moving.
FolderVisit readOnWorker(const QString &folder, VisitRequest request);
