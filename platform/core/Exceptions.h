// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <exception>

// The component layer reports every failure as an exception carrying the
// French text that the error box shows; handlers let them travel to the
// application object, which displays them.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)) { }
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return "Norvale exception"; }

private:
    QString m_message;
};

// A failed change of directory or file operation; the code is the one of the
// table of I/O errors (2 file not found, 3 bad name, 5 access denied, ...).
class EInOutError : public Exception
{
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return m_code; }

    // The error for a failed system call: the errno values that the table
    // knows are mapped onto it, any other keeps its own number.
    static EInOutError fromErrno(int err);
    // Maps a POSIX errno onto the code of the table, or 0 when it has none.
    static int codeFromErrno(int err);
    static QString messageFor(int code);

private:
    EInOutError(int code, QString message) : Exception(std::move(message)), m_code(code) { }

    int m_code;
};

// A list control that cannot take one more line.
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};

class EPrinter : public Exception
{
public:
    using Exception::Exception;
};

class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

class EWriteError : public Exception
{
public:
    using Exception::Exception;
};

class EStringListError : public Exception
{
public:
    using Exception::Exception;
};

// The user gave up waiting for work that did not end (Escape during a long
// wait): nothing was changed.
class EAbandoned : public Exception
{
public:
    using Exception::Exception;
};

// A wait given up without a word, as when the window is closed during it:
// the error box shows nothing for it.
class EAbort : public EAbandoned
{
public:
    EAbort() : EAbandoned(QString()) { }
};

// Every French text that the program shows, kept in one place: the error box
// adds the final period. The layout loader's texts name what it refused.
namespace Messages {
using namespace Qt::StringLiterals;

inline QString printing()
{
    return u"Impression en cours"_s;
}
inline QString noDefaultPrinter()
{
    return u"Aucune imprimante par défaut sélectionnée"_s;
}
inline QString invalidPrinter()
{
    return u"Imprimante sélectionnée incorrecte"_s;
}
inline QString notPrinting()
{
    return u"L'imprimante n'imprime pas pour l'instant"_s;
}
// The printing system refused a job; the reason is its own words.
inline QString printerNotAccepting(const QString &queue)
{
    return u"L'imprimante %1 n'accepte pas de travaux pour l'instant"_s.arg(queue);
}
inline QString printJobRefused(const QString &queue, const QString &reason)
{
    return u"L'imprimante %1 a refusé le travail : %2"_s.arg(queue, reason);
}
inline QString printSystemUnreachable(const QString &reason)
{
    return u"Le système d'impression ne répond pas : %1"_s.arg(reason);
}
inline QString cannotCreateFile(const QString &path)
{
    return u"Impossible de créer le fichier %1"_s.arg(path);
}
// The save dialog's helper program could not be run or gave no answer.
inline QString saveDialogFailed(const QString &reason)
{
    return u"Impossible d'ouvrir la boîte d'enregistrement : %1"_s.arg(reason);
}
inline QString writeError()
{
    return u"Erreur d'écriture dans le flux"_s;
}
inline QString noDisplay()
{
    return u"aucun affichage utilisable"_s;
}
inline QString cannotInsertLine()
{
    return u"Impossible d'insérer une ligne"_s;
}
inline QString listIndexOutOfBounds(int index)
{
    return u"Index de liste hors limites (%1)"_s.arg(index);
}
inline QString operationAbandoned()
{
    return u"Opération abandonnée"_s;
}

// What a screen reader says of a folder list's entry beyond its name: its
// level in the tree (the root is level 1), after the whole path for the
// current folder.
inline QString folderLevel(int level)
{
    return u"niveau %1"_s.arg(level);
}
inline QString currentFolderEntry(const QString &path, int level)
{
    return u"%1, %2"_s.arg(path, folderLevel(level));
}

// The table of I/O errors.
inline QString fileNotFound()
{
    return u"Fichier introuvable"_s;
}
inline QString badFileName()
{
    return u"Nom de fichier incorrect"_s;
}
inline QString tooManyOpenFiles()
{
    return u"Trop de fichiers ouverts"_s;
}
inline QString fileAccessDenied()
{
    return u"Accès au fichier refusé"_s;
}
inline QString readBeyondEnd()
{
    return u"Lecture au-delà de la fin de fichier"_s;
}
inline QString diskFull()
{
    return u"Disque plein"_s;
}
inline QString badNumericInput()
{
    return u"Saisie numérique incorrecte"_s;
}
inline QString ioError(int code)
{
    return u"Erreur E/S %1"_s.arg(code);
}

// A component property given a value it cannot take.
inline QString badAlignment(const QString &value)
{
    return u"Alignement incorrect : %1"_s.arg(value);
}
inline QString notALabel(QStringView link)
{
    return u"%1 doit désigner une étiquette"_s.arg(link);
}
inline QString notAFileList(QStringView link)
{
    return u"%1 doit désigner une liste de fichiers"_s.arg(link);
}
inline QString notADirectoryList(QStringView link)
{
    return u"%1 doit désigner une liste de répertoires"_s.arg(link);
}

// A stored window layout that cannot be built.
inline QString badLayout(const QString &what)
{
    return u"Erreur dans la description de la fiche : %1"_s.arg(what);
}
inline QString unknownColor(const QString &name)
{
    return u"couleur inconnue %1"_s.arg(name);
}
inline QString unknownFontAttribute(const QString &name)
{
    return u"attribut de police inconnu %1"_s.arg(name);
}
inline QString unknownClass(const QString &name)
{
    return u"classe inconnue %1"_s.arg(name);
}
inline QString missingResource(const QString &path)
{
    return u"ressource introuvable %1"_s.arg(path);
}
inline QString notAnObject()
{
    return u"le document n'est pas un objet"_s;
}
inline QString unknownComponent(const QString &name)
{
    return u"composant inconnu %1"_s.arg(name);
}
inline QString classDoesNotFit(const QString &className, const QString &component)
{
    return u"la classe %1 ne convient pas au composant %2"_s.arg(className, component);
}
inline QString missingComponent(const QString &field)
{
    return u"composant manquant %1"_s.arg(field);
}
inline QString unknownProperty(const QString &component, const QString &name)
{
    return u"propriété inconnue %1.%2"_s.arg(component, name);
}
inline QString badValue(const QString &component, const QString &name)
{
    return u"valeur incorrecte pour %1.%2"_s.arg(component, name);
}
inline QString refusedValue(const QString &component, const QString &name)
{
    return u"valeur refusée pour %1.%2"_s.arg(component, name);
}
inline QString unreadablePicture(const QString &path)
{
    return u"image illisible %1"_s.arg(path);
}
inline QString unknownHandler(const QString &name)
{
    return u"gestionnaire inconnu %1"_s.arg(name);
}
} // namespace Messages
