// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"
#include "browse/core/FolderVisit.h"
#include "platform/Worker.h"

#include <QString>

#include <chrono>
#include <exception>
#include <optional>

// A folder's file list for a mask and its subfolders, read ahead in one
// reading on a worker thread from construction, so that start-up builds the
// window meanwhile. Its owner hands it to the folder list and the file list.
//
// Read ahead for a named folder, each list asks it once, for its first read.
// Each part is handed out once, and only for the folder (and mask) that was
// read: otherwise the list reads for itself. The first question waits for the
// read as worker::waitFor() does.
//
// Read ahead for the current directory, the folder is named on the worker
// too, as naming it can wait on a share that does not answer: the lists then
// leave their first read to the folder list's showStartFolder(), which waits
// for it once the window shows.
//
// A read still going when this is dropped is given up, not waited for.
class FolderReadAhead
{
public:
    // The current directory, named on the worker.
    explicit FolderReadAhead(const QString &mask);
    FolderReadAhead(const QString &folder, const QString &mask);

    // Read ahead for the current directory, whose lists wait for the start.
    bool readsCurrentFolder() const { return !m_folder; }
    // Whether the read has ended (or failed) within timeout; the thread that
    // asks does nothing else meanwhile.
    bool endedWithin(std::chrono::milliseconds timeout);

    // The names read for folder and mask; throws what the read threw.
    std::optional<FileNameList> takeFiles(const QString &folder, const QString &mask);
    // The subfolders read for folder, with its volume's case; throws what the
    // read threw.
    std::optional<FolderVisit> takeSubfolders(const QString &folder);
    // Everything read, the folder named as the system names it, the names
    // only when fileMask is the mask read. Waits as worker::waitFor() does;
    // throws what the read threw, or EAbandoned or EAbort for a wait given up.
    FolderVisit takeVisit(const std::optional<QString> &fileMask);

private:
    // The read's result, waited for by the first question.
    FolderVisit &visit();

    std::optional<QString> m_folder;
    QString m_mask;
    WorkerTask<FolderVisit> m_read;
    std::optional<FolderVisit> m_visit;
    std::exception_ptr m_failure;
    bool m_ended = false;
};
