// SPDX-License-Identifier: MIT
#include "tests/listing/CupsFaults.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Returns false when the path leaves no room for its terminating zero. The address is zeroed
// first, so the bytes copied afterwards are always followed by that zero.
bool fillAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Returns a connected descriptor that the caller must close, or -1 with nothing left open.
int connectTo(const QByteArray &path)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One send may take only part of the data, so this goes on from where the last one stopped.
// MSG_NOSIGNAL turns a peer that has gone into a false return instead of a SIGPIPE that would end
// the test program.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// High byte first, as IPP wants its integers: 0x0408 goes out as 04 then 08.
void appendShort(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xff));
    out.append(char(value & 0xff));
}

// Each length precedes its text: "attributes-charset" is written as 00 12 and its 18 bytes,
// "utf-8" as 00 05 and its 5 bytes.
void appendAttribute(QByteArray &out, int tag, const QByteArray &name, const QByteArray &value)
{
    out.append(char(tag));
    appendShort(out, int(name.size()));
    out.append(name);
    appendShort(out, int(value.size()));
    out.append(value);
}

// The request id of the last IPP request that the client began in stream,
// 1 when none can be read there.
QByteArray lastRequestId(const QByteArray &stream)
{
    // The explicit size is needed because the literal holds zero bytes, at which a plain
    // conversion would stop.
    const QByteArray fallback("\0\0\0\1", 4);
    const qsizetype post = stream.lastIndexOf("POST ");
    const qsizetype headersEnd = post < 0 ? -1 : stream.indexOf("\r\n\r\n", post);
    if (headersEnd < 0)
        return fallback;
    qsizetype body = headersEnd + 4;
    // In a chunked body the IPP message starts after the line that gives the first chunk's size.
    if (stream.mid(post, headersEnd - post).toLower().contains("transfer-encoding: chunked")) {
        const qsizetype sizeLineEnd = stream.indexOf("\r\n", body);
        if (sizeLineEnd < 0)
            return fallback;
        body = sizeLineEnd + 2;
    }
    // The id follows two bytes of version and two of operation, so bytes 4 to 7 of the message
    // must have arrived.
    return stream.size() >= body + 8 ? stream.mid(body + 4, 4) : fallback;
}

// An HTTP answer that carries an IPP refusal of the request.
QByteArray refusal(const QByteArray &requestId, const QString &reason)
{
    constexpr int entityTooLarge = 0x0408;
    constexpr int operationTag = 0x01;
    constexpr int endTag = 0x03;
    constexpr int textTag = 0x41;
    constexpr int charsetTag = 0x47;
    constexpr int languageTag = 0x48;
    QByteArray ipp;
    ipp.append(char(2)).append(char(0));
    appendShort(ipp, entityTooLarge);
    // The client's own id is echoed, so that the answer matches its request.
    ipp.append(requestId);
    ipp.append(char(operationTag));
    appendAttribute(ipp, charsetTag, "attributes-charset", "utf-8");
    appendAttribute(ipp, languageTag, "attributes-natural-language", "fr");
    appendAttribute(ipp, textTag, "status-message", reason.toUtf8());
    ipp.append(char(endTag));
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp;
}

} // namespace

FaultyCupsServer::FaultyCupsServer(const QString &socketPath, Fault fault, const QString &daemonSocket)
    : m_path(socketPath), m_fault(fault), m_daemonSocket(daemonSocket.toLocal8Bit())
{
    sockaddr_un address;
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0 || !fillAddress(m_path.toLocal8Bit(), address))
        return;
    // A socket file left at this path would make bind fail.
    unlink(address.sun_path);
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    if (bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || listen(m_listener, SOMAXCONN) != 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    // Started last, since the thread uses both the listener and the pipe at once.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FaultyCupsServer::~FaultyCupsServer()
{
    // Every thread of the server polls the pipe: closing its end ends them all.
    if (m_stopPipe[1] >= 0)
        close(m_stopPipe[1]);
    // The acceptor joins the connection threads before it ends, so past this point no thread still
    // uses the listener or the pipe's read end.
    if (m_acceptor.joinable())
        m_acceptor.join();
    if (m_listener >= 0) {
        close(m_listener);
        unlink(m_path.toLocal8Bit().constData());
    }
    if (m_stopPipe[0] >= 0)
        close(m_stopPipe[0]);
}

void FaultyCupsServer::acceptLoop()
{
    std::vector<std::thread> served;
    for (;;) {
        pollfd waiting[] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0 || waiting[1].revents)
            break;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int number = ++m_connections;
        served.emplace_back([this, client, number] { serve(client, number); });
    }
    // Threads stay in the list even after their connection ended; destroying one that was not
    // joined would terminate the program.
    for (std::thread &thread : served)
        thread.join();
}

void FaultyCupsServer::neverAnswer(int client)
{
    pollfd stop{m_stopPipe[0], POLLIN, 0};
    // An interrupted poll returns -1 and is retried. The client meanwhile sees an open, silent
    // connection, not a closed one.
    while (poll(&stop, 1, -1) <= 0) {
    }
    close(client);
}

void FaultyCupsServer::serve(int client, int number)
{
    // Connections are numbered from 1, so only the first one gets through to the daemon under
    // StopsAfterFirstConnection.
    if (m_fault == Fault::NeverAnswers || (m_fault == Fault::StopsAfterFirstConnection && number > 1)) {
        if (m_fault == Fault::StopsAfterFirstConnection)
            ++m_faults;
        neverAnswer(client);
        return;
    }
    const int daemon = connectTo(m_daemonSocket);
    if (daemon < 0) {
        close(client);
        return;
    }
    relay(client, daemon);
}

void FaultyCupsServer::relay(int client, int daemon)
{
    // What the client sent on this connection, up to the fault; after it,
    // the last bytes of the document.
    QByteArray sent;
    QByteArray requestId;
    bool cut = false;
    // The document's end is its last chunk, of no bytes.
    const auto documentEnded = [&sent] {
        sent = sent.right(5);
        return sent == "0\r\n\r\n";
    };
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // poll ignores a negative descriptor, so after the cut only the client and the stop pipe
        // are watched.
        pollfd waiting[] = {{client, POLLIN, 0}, {cut ? -1 : daemon, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(waiting, 3, -1) < 0 || waiting[2].revents)
            break;
        if (waiting[1].revents) {
            const ssize_t got = recv(daemon, buffer.data(), buffer.size(), 0);
            if (got <= 0 || !writeAll(client, buffer.data(), got))
                break;
        }
        if (!waiting[0].revents)
            continue;
        const ssize_t got = recv(client, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        sent.append(buffer.data(), got);
        // The count runs over the whole connection. With 12000 bytes passed on, a read of 5000
        // makes 17000, above 16384, and none of those 5000 reach the daemon.
        if (!cut && sent.size() <= UploadThreshold) {
            if (!writeAll(daemon, buffer.data(), got))
                break;
            continue;
        }
        if (!cut) {
            ++m_faults;
            if (m_fault == Fault::DropsUpload)
                break;
            // The daemon is left with a job whose document never came.
            requestId = lastRequestId(sent);
            close(daemon);
            daemon = -1;
            cut = true;
        }
        // Asked only after the request id was taken, because it trims the stream to its last 5
        // bytes. Keeping those across reads finds an end marker that arrives in two pieces.
        if (documentEnded()) {
            const QByteArray answer = refusal(requestId, RefusalReason);
            writeAll(client, answer.constData(), answer.size());
            break;
        }
    }
    close(client);
    if (daemon >= 0)
        close(daemon);
}
