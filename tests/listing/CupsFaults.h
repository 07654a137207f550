// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

// A Unix socket that a client of the printing system takes for the CUPS
// server (CUPS_SERVER), and that fails in a chosen way. Every connection
// runs on a thread of its own; the socket goes with this object.
class FaultyCupsServer
{
public:
    enum class Fault {
        // Takes every connection and never reads or answers a byte.
        NeverAnswers,
        // Passes the first connection on to the daemon, and then answers
        // no other: a server that stops answering during a look-up.
        StopsAfterFirstConnection,
        // Passes every connection on to the daemon, but closes one as soon
        // as its client has sent more than UploadThreshold bytes on it: a
        // document upload dropped halfway.
        DropsUpload,
        // As DropsUpload, but reads such a connection's document to its end
        // and answers it itself with a refusal: the request entity is too
        // large, with RefusalReason as the server's own words.
        RefusesAtEnd,
    };
    // More than any request but a document's, less than the document of a
    // listing of a few thousand names.
    static constexpr qsizetype UploadThreshold = 16 * 1024;
    static inline const QString RefusalReason = u"Document trop gros pour ce serveur"_s;

    // daemonSocket is the real daemon's, for the faults that pass connections on.
    FaultyCupsServer(const QString &socketPath, Fault fault, const QString &daemonSocket = QString());
    ~FaultyCupsServer();
    FaultyCupsServer(const FaultyCupsServer &) = delete;
    FaultyCupsServer &operator=(const FaultyCupsServer &) = delete;

    bool listening() const { return m_listener >= 0; }
    // Connections taken so far.
    int connections() const { return m_connections; }
    // Connections that the fault cut or answered so far.
    int faultsMade() const { return m_faults; }

private:
    void acceptLoop();
    void serve(int client, int number);
    void neverAnswer(int client);
    void relay(int client, int daemon);

    QString m_path;
    Fault m_fault;
    QByteArray m_daemonSocket;
    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<int> m_connections = 0;
    std::atomic<int> m_faults = 0;
    std::thread m_acceptor;
};
