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

// The French texts of the layer, kept in one place.
namespace Messages {
inline QString printing() { return QStringLiteral("Impression en cours"); }
inline QString noDefaultPrinter() { return QStringLiteral("Aucune imprimante par défaut sélectionnée"); }
inline QString invalidPrinter() { return QStringLiteral("Imprimante sélectionnée incorrecte"); }
inline QString notPrinting() { return QStringLiteral("L'imprimante n'imprime pas pour l'instant"); }
inline QString cannotCreateFile(const QString &path) { return QStringLiteral("Impossible de créer le fichier %1").arg(path); }
inline QString writeError() { return QStringLiteral("Erreur d'écriture dans le flux"); }
inline QString noDisplay() { return QStringLiteral("aucun affichage utilisable"); }
inline QString cannotInsertLine() { return QStringLiteral("Impossible d'insérer une ligne"); }
inline QString listIndexOutOfBounds(int index) { return QStringLiteral("Index de liste hors limites (%1)").arg(index); }
inline QString operationAbandoned() { return QStringLiteral("Opération abandonnée"); }
} // namespace Messages
