// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The process's current directory, which follows the folder shown. Folders
// are texts made by decodeFileName(), so every name reaches the system as its
// own bytes. A folder whose path does not fit in the system's limit (PATH_MAX
// bytes with the terminating zero) is refused with EInOutError (code 3, "Nom
// de fichier incorrect") before anything is done. Each function takes and
// returns plain values, so that it can run away from the window's thread.

// The current directory as the system reports it. Throws EInOutError when it
// has no name (removed, out of reach) or its path is over the limit.
QString CurrentFolder();

// Makes folder the current directory. Throws EInOutError with the code of
// the system's error when that fails; the current directory is then unchanged.
void ChangeFolder(const QString &folder);

// Enters folder, all or nothing: the folder is opened first, the process
// moves into it only when that worked, and the new current directory must be
// nameable and within the limit, else the previous one is taken back. Even a
// current directory that has lost its search permission stays where it is
// when folder cannot be entered. Throws EInOutError; returns the new current
// directory as the system reports it (a link's target, not the link).
QString EnterFolder(const QString &folder);

// The drive change: enters remembered, the folder last shown on the volume,
// or, when that cannot be entered any more (removed, renamed, locked), the
// volume's mount point. Throws EInOutError when the mount point cannot be
// entered either, with nothing changed. Returns the new current directory.
QString enterDrive(const QString &remembered, const QString &mountPoint);
