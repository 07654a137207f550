// SPDX-License-Identifier: MIT
#include "browse/FolderReadAhead.h"

#include "browse/core/CurrentFolder.h"

#include <utility>

namespace {

// The read of a folder in the order of the locale of the moment, for a
// worker, which first takes the current directory as the folder the lists
// show at first.
std::function<FolderVisit()> folderRead(const QString &folder, const QString &mask)
{
    return [folder, mask, locale = QLocale()] {
        chooseCurrentFolder();
        return readFolder(folder, {true, mask, locale});
    };
}

} // namespace

FolderReadAhead::FolderReadAhead(const QString &folder, const QString &mask)
    : m_folder(folder), m_mask(mask), m_read(folderRead(folder, mask))
{ }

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
    if (folder != m_folder || mask != m_mask)
        return std::nullopt;
    return std::exchange(visit().files, std::nullopt);
}

std::optional<FolderVisit> FolderReadAhead::takeSubfolders(const QString &folder)
{
    if (folder != m_folder)
        return std::nullopt;
    FolderVisit &read = visit();
    if (!read.subfolders)
        return std::nullopt;
    return FolderVisit{read.folder, read.caseSensitivity, std::exchange(read.subfolders, std::nullopt), std::nullopt};
}
