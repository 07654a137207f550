// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"
#include "browse/core/FolderVisit.h"
#include "platform/Worker.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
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
// for it once the window shows. The name comes long before the lists of a
// large folder, so that the window can show where the folder lies meanwhile.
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
    // The folder and its volume's case, without its lists, once it has been
    // named within timeout; the thread that asks does nothing else meanwhile.
    std::optional<FolderVisit> namedWithin(std::chrono::milliseconds timeout);

    // The names read for folder and mask; throws what the read threw.
    std::optional<FileNameList> takeFiles(const QString &folder, const QString &mask);
    // The subfolders read for folder, with its volume's case; throws what the
    // read threw.
    std::optional<FolderVisit> takeSubfolders(const QString &folder);
    // Everything read, the folder named as the system names it, the names
    // only when fileMask is the mask read. Waits as worker::waitFor() does,
    // letting the window paint from the start; throws what the read threw,
    // or EAbandoned or EAbort for a wait given up.
    FolderVisit takeVisit(const std::optional<QString> &fileMask);

private:
    struct Naming;
    // The read of a folder, the current directory when none is named.
    static std::function<FolderVisit()> reading(const std::optional<QString> &folder, const QString &mask,
                                                std::shared_ptr<Naming> naming);
    // The read's result, waited for by the first question.
    FolderVisit &visit(std::chrono::milliseconds quiet = worker::QuietWait);

    // The folder as named, handed from the worker as soon as it is, or
    // nothing once naming it has failed.
    struct Naming
    {
        void settle(std::optional<FolderVisit> named);

        std::mutex mutex;
        std::condition_variable answered;
        std::optional<FolderVisit> place;
        bool settled = false;
    };

    std::optional<QString> m_folder;
    QString m_mask;
    std::shared_ptr<Naming> m_naming = std::make_shared<Naming>();
    WorkerTask<FolderVisit> m_read;
    std::optional<FolderVisit> m_visit;
    std::exception_ptr m_failure;
    bool m_ended = false;
};
