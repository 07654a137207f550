// SPDX-License-Identifier: MIT
#include "browse/FolderReadAhead.h"

#include "browse/core/CurrentFolder.h"
#include "browse/core/Volumes.h"

#include <utility>

// The worker first takes the current directory as the folder the lists show
// at first, and hands on the folder's name before it reads the folder, in
// the order of the locale of the moment.
std::function<FolderVisit()> FolderReadAhead::reading(const std::optional<QString> &folder, const QString &mask,
                                                      std::shared_ptr<Naming> naming)
{
    // The worker owns copies and a share of naming, so it can still finish after the
    // FolderReadAhead is gone.
    return [folder, mask, locale = QLocale(), naming = std::move(naming)] {
        QString name;
        try {
            chooseCurrentFolder();
            name = folder ? *folder : currentFolder();
        } catch (...) {
            // Ends the wait in namedWithin() at once, with no name; the exception itself goes on
            // to visit().
            naming->settle(std::nullopt);
            throw;
        }
        naming->settle(FolderVisit{name, folderCaseSensitivity(name), std::nullopt, std::nullopt});
        return readFolder(name, {true, mask, locale});
    };
}

void FolderReadAhead::Naming::settle(std::optional<FolderVisit> named)
{
    {
        const std::lock_guard lock(mutex);
        place = std::move(named);
        // Kept apart from place, which is empty both before naming and after it has failed.
        settled = true;
    }
    answered.notify_all();
}

// m_folder stays empty and so equals no folder asked for: takeFiles() and takeSubfolders() return
// nothing, and takeVisit() alone hands out this read. m_naming must stay declared before m_read,
// whose initialiser copies it.
FolderReadAhead::FolderReadAhead(const QString &mask) : m_mask(mask), m_read(reading(std::nullopt, mask, m_naming)) { }

FolderReadAhead::FolderReadAhead(const QString &folder, const QString &mask)
    : m_folder(folder), m_mask(mask), m_read(reading(folder, mask, m_naming))
{ }

std::optional<FolderVisit> FolderReadAhead::namedWithin(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_naming->mutex);
    // Testing settled covers a name that came before the wait, and a wake-up without one. After a
    // timeout place is still empty, as it is when naming failed.
    m_naming->answered.wait_for(lock, timeout, [this] { return m_naming->settled; });
    return m_naming->place;
}

bool FolderReadAhead::endedWithin(std::chrono::milliseconds timeout)
{
    if (!m_ended)
        m_ended = m_read.endedWithin(timeout);
    return m_ended;
}

FolderVisit &FolderReadAhead::visit(std::chrono::milliseconds quiet)
{
    // The result is fetched from m_read once. Its value or its exception is kept, so each later
    // question gets the same answer without waiting again.
    if (!m_visit && !m_failure) {
        try {
            m_visit = m_read.result(quiet);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    return *m_visit;
}

std::optional<FileNameList> FolderReadAhead::takeFiles(const QString &folder, const QString &mask)
{
    if (m_folder != folder || mask != m_mask)
        return std::nullopt;
    // The exchange leaves files empty, so a second call returns nothing; a plain move would leave
    // an optional that still holds a moved-from list.
    return std::exchange(visit().files, std::nullopt);
}

std::optional<FolderVisit> FolderReadAhead::takeSubfolders(const QString &folder)
{
    if (m_folder != folder)
        return std::nullopt;
    FolderVisit &read = visit();
    if (!read.subfolders)
        return std::nullopt;
    return FolderVisit{read.folder, read.caseSensitivity, std::exchange(read.subfolders, std::nullopt), std::nullopt};
}

FolderVisit FolderReadAhead::takeVisit(const std::optional<QString> &fileMask)
{
    // Asked in a window just shown, whose first frame shows where the folder
    // lies while the lists wait.
    FolderVisit &read = visit(std::chrono::milliseconds(0));
    FolderVisit taken{read.folder, read.caseSensitivity, std::exchange(read.subfolders, std::nullopt),
                      std::exchange(read.files, std::nullopt)};
    // An empty fileMask differs from every mask, so it gets no names either. With "*.*" read and
    // "*.txt" asked, the names are discarded for good, having already left the stored visit.
    if (fileMask != m_mask)
        taken.files.reset();
    return taken;
}
