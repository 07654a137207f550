#pragma once

#include <QString>

// The process's current directory, which follows the folder shown.

// The current directory as the system reports it.
QString CurrentFolder();

// Makes folder the current directory. Throws EInOutError with the code of
// the system's error when that fails; the current directory is then unchanged.
void ChangeFolder(const QString &folder);

// Enters folder step by step: the root, then its parent, then the folder
// itself, so that a failure names the step that failed. On a failure the
// previous current directory is restored and EInOutError is thrown. Returns
// the new current directory as the system reports it.
QString EnterFolder(const QString &folder);
