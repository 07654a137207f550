#pragma once

#include <QByteArray>
#include <QString>

// Writes the listing file at path, replacing any file of that name as a whole.
// Throws EFCreateError ("Impossible de créer le fichier <path>") when the file
// cannot be created or an existing one cannot be written, and EWriteError
// ("Erreur d'écriture dans le flux") when the writing fails or falls short.
// A regular file is replaced atomically: after a failed write it keeps its old
// content, unless its folder allows no new file, in which case it is written
// in place. Other existing targets (devices, pipes) are written in place too,
// never replaced.
void saveListing(const QString &path, const QByteArray &bytes);
