// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Folder paths come in two forms: the Windows form ("C:\A\B", shares as
// "\\srv\share\x") and the POSIX form of this host ("/a/b"). A folder is
// always written without a separator at the end, except at a root
// ("C:\", "\\srv\share\", "/").
enum class PathStyle { Windows, Posix };

inline constexpr PathStyle HostPathStyle = PathStyle::Posix;

// "\" for Windows, "/" for POSIX.
QChar pathSeparator(PathStyle style);

// The drive part: "C:" or "\\srv\share" in the Windows form, empty in the
// POSIX form.
QString drivePart(QStringView folder, PathStyle style);

// The root of the folder's drive: the drive part and a separator
// ("C:\", "\\srv\share\", "/").
QString rootOf(QStringView folder, PathStyle style);

// An entry of the folder list: Open for the root and each level above the
// current folder, Current for the current folder, Closed for its subfolders.
// Depth is the indentation step: 0 for the first entry, one more per level,
// subfolders one step right of the current folder's entry.
enum class FolderEntryKind { Open, Current, Closed };

struct FolderEntry
{
    QString text;
    FolderEntryKind kind;
    int depth;

    friend bool operator==(const FolderEntry &, const FolderEntry &) = default;
};

// The entries of the path of the current folder, root first, without its
// subfolders. "C:\Program Files\Tools" gives "C:\" and "Program Files"
// (open), "Tools" (current); "\\srv\data\" gives "\\srv\data\" (open) alone;
// "/home/ann" gives "/" and "home" (open), "ann" (current).
QList<FolderEntry> pathEntries(QStringView currentFolder, PathStyle style);

// Appends the subfolders, in the order given, as closed entries below the
// last path entry.
void appendSubfolders(QList<FolderEntry> &entries, const QStringList &names);

// The full path that entry k of the list stands for: the root for entry 0,
// the current folder for its own entry, the current folder and the name for
// a subfolder, and the drive part with the first k levels for an open entry
// (entry 1 of C:\A\B\C is C:\A). k must be an index of entries.
QString entryPath(QStringView currentFolder, const QList<FolderEntry> &entries, qsizetype k, PathStyle style);

// Whether two folder paths name the same folder on a volume of the given
// case sensitivity.
bool sameFolder(QStringView a, QStringView b, Qt::CaseSensitivity volumeCase);
