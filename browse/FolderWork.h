// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/CurrentFolder.h"
#include "browse/core/FolderVisit.h"

#include <functional>

// The folder work of the lists, on worker threads while the window's thread
// waits, answering, for it: a folder on a share that does not answer leaves
// the window alive, and Escape gives the wait up with nothing changed.

// Opens a folder with open() and reads it as request asks, then moves into
// it, in the order CurrentFolder.h states. Throws what the work throws, or
// EAbandoned when a wait is given up: the folder chosen is then the one shown
// again, and the current directory stays there, or goes back there once a
// move held by a share returns.
FolderVisit visitOnWorker(std::function<OpenedFolder()> open, VisitRequest request);

// Reads a folder without moving.
FolderVisit readOnWorker(const QString &folder, VisitRequest request);

// Reads the folder shown, the current directory, again: checked first as
// entering it would be (removed, locked: an error), without moving.
FolderVisit readAgainOnWorker(const QString &folder, VisitRequest request);

// Reads the folder the lists show at first, the current directory, and makes
// it the folder chosen.
FolderVisit startOnWorker(const QString &folder, VisitRequest request);
