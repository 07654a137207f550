// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

// The state the browsing controls share is the process's current directory:
// it is the folder the window shows. The folder list, the file list and the
// drive selector each keep a copy of it, and this is the one order in which
// they change it and follow it:
//   1. On a worker thread (browse/FolderWork.h), while the window's thread
//      waits: the folder is opened and checked (openFolder, or openDrive for
//      a drive), everything the lists show of it is read (FolderVisit.h),
//      and only then does the process move into it (moveInto), unless the
//      wait has been given up. When any of it throws or the wait is given
//      up, nothing below runs and every control keeps what it shows. Should
//      a move given up find no way back (Move::Stranded), the process is in
//      the new folder after all: the steps below then run later, when the
//      window's thread hears of it, and the error box says why.
//   2. TDirectoryListBox takes the new folder and rebuilds its entries.
//   3. Its linked TFileListBox shows the names read for it (showVisit).
//   4. Its linked label is rewritten, shortened to its width.
//   5. directoryChanged: TDriveComboBox::followFolder selects the folder's
//      drive, without choosing it again, and remembers the folder as the one
//      last shown on that drive.
// Reading the file list again (a new mask from the filter list or the mask
// box) reads the file list's folder, then moves the process back into it in
// the same way. Nothing else in the program changes the current directory,
// and every move is made under one lock, so that a move undone late never
// lands after a later one.
//
// Folders are texts made by decodeFileName(), so every name reaches the system
// as its own bytes. A folder whose path does not fit in the system's limit
// (PATH_MAX bytes with the terminating zero) is refused with EInOutError (code
// 3, "Nom de fichier incorrect") before anything is done. Each function takes and
// returns plain values, so that it can run away from the window's thread.

// The current directory as the system reports it. Throws EInOutError when it
// has no name (removed, out of reach) or its path is over the limit.
QString currentFolder();

// Makes folder the current directory. Throws EInOutError with the code of
// the system's error when that fails; the current directory is then unchanged.
void changeFolder(const QString &folder);

// A folder looked up and checked for entering, held by its descriptor, so
// that it can be read by its name before the process moves into it.
class OpenedFolder
{
public:
    // entered: the process is in the folder already, with no way back.
    OpenedFolder(int descriptor, QString name, bool entered = false);
    ~OpenedFolder();
    OpenedFolder(OpenedFolder &&other) noexcept;
    OpenedFolder &operator=(OpenedFolder &&other) noexcept;

    int descriptor() const { return m_descriptor; }
    // As the system names it: a link's target, not the link.
    const QString &name() const { return m_name; }
    bool entered() const { return m_entered; }

private:
    int m_descriptor;
    QString m_name;
    bool m_entered;
};

// Looks folder up and checks it as enterFolder() does (search permission, a
// name within the limit) without staying there: the process moves there and
// back, under the lock that orders every move of the current directory. The
// look-up, which a folder that does not answer holds, happens before the lock
// is taken. When the way back fails (the previous folder has lost its search
// permission), the process stays in folder and the result says so
// (entered()). Throws EInOutError.
OpenedFolder openFolder(const QString &folder);

// How a move into an opened folder ended.
enum class Move {
    Entered, // the process is in the folder
    Undone, // keep() said no: the process is back where it was
    Stranded, // keep() said no, but there was no way back: the process is in the folder after all
};

// Moves into an opened folder, unless keep() says no at the last moment, in
// which case the move is undone before the lock is let go. Throws EInOutError
// when the move fails.
Move moveInto(const OpenedFolder &folder, const std::function<bool()> &keep);

// Opens the folder a drive change enters: remembered, the folder last shown
// on the volume, or, when that cannot be entered any more (removed, renamed,
// locked), the volume's mount point. Throws EInOutError when the mount point
// cannot be entered either.
OpenedFolder openDrive(const QString &remembered, const QString &mountPoint);

// Enters folder, all or nothing: the folder is opened first, the process
// moves into it only when that worked, and the new current directory must be
// nameable and within the limit, else the previous one is taken back. Even a
// current directory that has lost its search permission stays where it is
// when folder cannot be entered. Throws EInOutError; returns the new current
// directory as the system reports it (a link's target, not the link).
QString enterFolder(const QString &folder);

// The drive change: enters remembered, the folder last shown on the volume,
// or, when that cannot be entered any more (removed, renamed, locked), the
// volume's mount point. Throws EInOutError when the mount point cannot be
// entered either, with nothing changed. Returns the new current directory.
QString enterDrive(const QString &remembered, const QString &mountPoint);
