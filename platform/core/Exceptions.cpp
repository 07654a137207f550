// SPDX-License-Identifier: MIT
#include "Exceptions.h"

#include <cerrno>

EInOutError::EInOutError(int code) : Exception(messageFor(code)), m_code(code) { }

int EInOutError::codeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
        return 5;
    default:
        return 0;
    }
}

EInOutError EInOutError::fromErrno(int err)
{
    const int code = codeFromErrno(err);
    if (code != 0)
        return EInOutError(code);
    return EInOutError(err, QStringLiteral("Erreur E/S %1").arg(err));
}

QString EInOutError::messageFor(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("Fichier introuvable");
    case 3:
        return QStringLiteral("Nom de fichier incorrect");
    case 4:
        return QStringLiteral("Trop de fichiers ouverts");
    case 5:
        return QStringLiteral("Accès au fichier refusé");
    case 100:
        return QStringLiteral("Lecture au-delà de la fin de fichier");
    case 101:
        return QStringLiteral("Disque plein");
    case 106:
        return QStringLiteral("Saisie numérique incorrecte");
    default:
        return QStringLiteral("Erreur E/S %1").arg(code);
    }
}
