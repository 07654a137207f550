// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"
#include "browse/core/FolderVisit.h"
#include "platform/Worker.h"

#include <QString>

#include <exception>
#include <optional>

// A folder's file list for a mask and its subfolders, read ahead in one
// reading on a worker thread from construction, so that start-up builds the
// window meanwhile. Its owner hands it to the folder list and the file list,
// which each ask it once, for their first read. Each part is handed out once,
// and only for the folder (and mask) that was read: otherwise the list reads
// for itself. The first question waits for the read as worker::waitFor()
// does; a read still going when this is dropped is given up, not waited for.
class FolderReadAhead
{
public:
    FolderReadAhead(const QString &folder, const QString &mask);

    // The names read for folder and mask; throws what the read threw.
    std::optional<FileNameList> takeFiles(const QString &folder, const QString &mask);
    // The subfolders read for folder, with its volume's case; throws what the
    // read threw.
    std::optional<FolderVisit> takeSubfolders(const QString &folder);

private:
    // The read's result, waited for by the first question.
    FolderVisit &visit();

    QString m_folder;
    QString m_mask;
    WorkerTask<FolderVisit> m_read;
    std::optional<FolderVisit> m_visit;
    std::exception_ptr m_failure;
};
