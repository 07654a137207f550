// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// The state the browsing controls share is the process's current directory:
// it is the folder the window shows. The folder list, the file list and the
// drive selector each keep a copy of it, and this is the one order in which
// they change it and follow it:
//   1. On a worker thread (browse/FolderWork.h), while the window's thread
//      waits: the folder is opened and checked without moving (openFolder,
//      or openDrive for a drive), and everything the lists show of it is read
//      (FolderVisit.h). When any of it throws or the wait is given up,
//      nothing below runs, nothing has moved and every control keeps what it
//      shows.
//   2. On the window's thread, the folder becomes the one chosen
//      (FolderChoice); on another worker, while the window's thread waits
//      again, the process moves into it (followChosenFolder). When the move
//      fails or this wait is given up, the choice goes back to the folder
//      shown and nothing below runs: the process never left it, or, once a
//      move held by a share returns, goes back into the folder chosen then.
//   3. TDirectoryListBox takes the new folder and rebuilds its entries.
//   4. Its linked TFileListBox shows the names read for it (showVisit).
//   5. Its linked label is rewritten, shortened to its width.
//   6. directoryChanged: TDriveComboBox::followFolder selects the folder's
//      drive, without choosing it again, and remembers the folder as the one
//      last shown on that drive.
// Reading the file list again (a new mask from the filter list or the mask
// box) reads the file list's folder, which is the current directory already,
// and moves nothing. The folder list's first read takes the current
// directory as the folder chosen (chooseCurrentFolder). Nothing else in the
// program changes the current directory. No lock is held across a call that
// can wait: a move held by a share never delays a later move elsewhere, and
// a move that returns late moves again into the newest folder chosen.
//
// Folders are texts made by decodeFileName(), so every name reaches the system
// as its own bytes. A folder whose path does not fit in the system's limit
// (PATH_MAX bytes with the terminating zero) is refused with EInOutError (code
// 3, "Nom de fichier incorrect") before anything is done. Each function takes and
// returns plain values, so that it can run away from the window's thread;
// only FolderChoice, which makes no call on the system, runs on it.

// The current directory as the system reports it. Throws EInOutError when it
// has no name (removed, out of reach) or its path is over the limit.
QString currentFolder();

// Moves into folder as enterFolder() does, without checking its name. Throws
// EInOutError with the code of the system's error when that fails; the
// current directory is then unchanged.
void changeFolder(const QString &folder);

// A folder looked up and checked for entering, held by its descriptor, so
// that it can be read by its name, and entered, without a second look-up.
// Copies share the descriptor, which is closed with the last of them.
class OpenedFolder
{
public:
    // No folder.
    OpenedFolder() = default;
    // Takes descriptor over.
    OpenedFolder(int descriptor, QString name);

    bool isNull() const { return !m_descriptor; }
    int descriptor() const;
    // As the system names it: a link's target, not the link.
    const QString &name() const { return m_name; }

private:
    class Descriptor;
    std::shared_ptr<const Descriptor> m_descriptor;
    QString m_name;
};

// Looks folder up and checks it as enterFolder() does (search permission, a
// name within the limit, a folder not removed) without moving: the current
// directory is neither left nor opened. Throws EInOutError.
OpenedFolder openFolder(const QString &folder);

// Opens the folder a drive change enters: remembered, the folder last shown
// on the volume, or, when that cannot be entered any more (removed, renamed,
// locked), the volume's mount point. Throws EInOutError when the mount point
// cannot be entered either.
OpenedFolder openDrive(const QString &remembered, const QString &mountPoint);

// Makes a folder the one chosen, the one the process is to be in, for as
// long as this lives, and for good once kept. Dropped unkept, it gives the
// choice back to the folder chosen before it, unless a later choice has come
// meanwhile. It makes no call on the system: the move is
// followChosenFolder()'s.
class FolderChoice
{
public:
    explicit FolderChoice(OpenedFolder folder);
    ~FolderChoice();
    FolderChoice(const FolderChoice &) = delete;
    FolderChoice &operator=(const FolderChoice &) = delete;

    void keep() { m_kept = true; }

private:
    OpenedFolder m_previous;
    std::uint64_t m_generation;
    bool m_kept = false;
};

// Moves the process into the folder chosen last. Should another choice come
// while the move waits, the move is made again into that one once it returns,
// so that a move held by a share never lands after a later one. Throws
// EInOutError with the system's error when the move into the newest folder
// fails; nothing chosen, it does nothing. Blocking: meant for a worker.
void followChosenFolder();

// Opens the current directory and makes it the folder chosen, for good: the
// folder the lists show at first. Throws EInOutError.
void chooseCurrentFolder();

// Enters folder, all or nothing: the folder is opened and checked first, and
// the process moves into it only when that worked. Even a current directory
// that has lost its search permission stays where it is when folder cannot
// be entered. Throws EInOutError; returns the new current directory as the
// system reports it (a link's target, not the link).
QString enterFolder(const QString &folder);

// The drive change: enters remembered, the folder last shown on the volume,
// or, when that cannot be entered any more (removed, renamed, locked), the
// volume's mount point. Throws EInOutError when the mount point cannot be
// entered either, with nothing changed. Returns the new current directory.
QString enterDrive(const QString &remembered, const QString &mountPoint);
