// SPDX-License-Identifier: MIT
#include "browse/FolderReadAhead.h"

#include "browse/core/CurrentFolder.h"

#include <utility>

namespace {

// The read of a folder, the current directory when none is named, in the
// order of the locale of the moment, for a worker, which first takes the
// current directory as the folder the lists show at first.
std::function<FolderVisit()> folderRead(const std::optional<QString> &folder, const QString &mask)
{
    return [folder, mask, locale = QLocale()] {
        chooseCurrentFolder();
        return readFolder(folder ? *folder : currentFolder(), {true, mask, locale});
    };
}

} // namespace

FolderReadAhead::FolderReadAhead(const QString &mask) : m_mask(mask), m_read(folderRead(std::nullopt, mask)) { }

FolderReadAhead::FolderReadAhead(const QString &folder, const QString &mask)
    : m_folder(folder), m_mask(mask), m_read(folderRead(folder, mask))
{ }

bool FolderReadAhead::endedWithin(std::chrono::milliseconds timeout)
{
    if (!m_ended)
        m_ended = m_read.endedWithin(timeout);
    return m_ended;
}

FolderVisit &FolderReadAhead::visit()
{
    if (!m_visit && !m_failure) {
        try {
            m_visit = m_read.result();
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
    FolderVisit &read = visit();
    FolderVisit taken{read.folder, read.caseSensitivity, std::exchange(read.subfolders, std::nullopt),
                      std::exchange(read.files, std::nullopt)};
    if (fileMask != m_mask)
        taken.files.reset();
    return taken;
}
