// SPDX-License-Identifier: MIT
#include "platform/PrintDestination.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QLibrary>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// libcups brings the TLS, Kerberos and Avahi libraries it needs, some twenty
// in all: linked, they would be loaded at every start. It is loaded the first
// time a destination is asked for, as Qt's print plug-in does.
struct Cups
{
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsRemoveOption) removeOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;
    decltype(&cupsCreateDestJob) createDestJob = nullptr;
    decltype(&cupsStartDestDocument) startDestDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDestDocument) finishDestDocument = nullptr;
    decltype(&cupsCancelDestJob) cancelDestJob = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpConnect2) openConnection = nullptr;
    decltype(&httpClose) closeConnection = nullptr;
    decltype(&httpSetTimeout) setTimeout = nullptr;
    decltype(&httpError) connectionError = nullptr;
    decltype(&ippNewRequest) newRequest = nullptr;
    decltype(&cupsDoRequest) doRequest = nullptr;
    decltype(&ippDelete) deleteMessage = nullptr;

    bool complete() const
    {
        return getNamedDest && getOption && freeDests && addOption && removeOption && freeOptions && copyDestInfo
            && freeDestInfo && createDestJob && startDestDocument && writeRequestData && finishDestDocument
            && cancelDestJob && lastError && lastErrorString && server && port && encryption && openConnection
            && closeConnection && setTimeout && connectionError && newRequest && doRequest && deleteMessage;
    }
};

// How long a server that does not take the connection, or does not answer
// a request on it, is waited for. libcups's own default connection waits a
// minute for each answer and then reports no destination at all: every
// request goes on a connection of our own with these bounds, which keep a
// look-up's few requests within half a minute.
constexpr int ConnectTimeout = 10000;
constexpr double AnswerTimeout = 8.0;

// Function is deduced from the field, so the cast takes the type that cups.h declares. Nothing
// checks that the symbol's name belongs to that field: the two must be kept in step by hand. A
// symbol that is not found leaves null, which complete() notices.
template <typename Function>
void resolve(QLibrary &library, const char *symbol, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(symbol));
}

// Null when libcups cannot be loaded; once loaded, it stays for the program's life.
const Cups *cups()
{
    static const Cups loaded = [] {
        Cups found;
        QLibrary library(u"cups"_s, 2);
        if (library.load()) {
            resolve(library, "cupsGetNamedDest", found.getNamedDest);
            resolve(library, "cupsGetOption", found.getOption);
            resolve(library, "cupsFreeDests", found.freeDests);
            resolve(library, "cupsAddOption", found.addOption);
            resolve(library, "cupsRemoveOption", found.removeOption);
            resolve(library, "cupsFreeOptions", found.freeOptions);
            resolve(library, "cupsCopyDestInfo", found.copyDestInfo);
            resolve(library, "cupsFreeDestInfo", found.freeDestInfo);
            resolve(library, "cupsCreateDestJob", found.createDestJob);
            resolve(library, "cupsStartDestDocument", found.startDestDocument);
            resolve(library, "cupsWriteRequestData", found.writeRequestData);
            resolve(library, "cupsFinishDestDocument", found.finishDestDocument);
            resolve(library, "cupsCancelDestJob", found.cancelDestJob);
            resolve(library, "cupsLastError", found.lastError);
            resolve(library, "cupsLastErrorString", found.lastErrorString);
            resolve(library, "cupsServer", found.server);
            resolve(library, "ippPort", found.port);
            resolve(library, "cupsEncryption", found.encryption);
            resolve(library, "httpConnect2", found.openConnection);
            resolve(library, "httpClose", found.closeConnection);
            resolve(library, "httpSetTimeout", found.setTimeout);
            resolve(library, "httpError", found.connectionError);
            resolve(library, "ippNewRequest", found.newRequest);
            resolve(library, "cupsDoRequest", found.doRequest);
            resolve(library, "ippDelete", found.deleteMessage);
        }
        return found;
    }();
    return loaded.complete() ? &loaded : nullptr;
}

// A connection to the printing system that the calling thread's settings
// name (CUPS_SERVER, client.conf), with the bounds above; closed when this goes.
class Connection
{
public:
    // Throws EPrinter when the printing system cannot be reached.
    explicit Connection(const Cups &api)
        : m_api(api), m_http(api.openConnection(api.server(), api.port(), nullptr, AF_UNSPEC, api.encryption(), 1,
                                                ConnectTimeout, nullptr))
    {
        if (!m_http)
            throw EPrinter(Messages::printSystemUnreachable(QString::fromLocal8Bit(api.lastErrorString())));
        api.setTimeout(m_http, AnswerTimeout, &Connection::giveUp, this);
        // Whether the server answers at all, asked first: when a request of
        // libcups's look-ups gets no answer in time, it tries again on its
        // default connection, which waits a minute.
        api.deleteMessage(api.doRequest(m_http, api.newRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
        const QString lost = lostBecause();
        if (!lost.isNull()) {
            api.closeConnection(m_http);
            throw EPrinter(Messages::printSystemUnreachable(lost));
        }
    }
    ~Connection() { m_api.closeConnection(m_http); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    http_t *http() const { return m_http; }
    // Why the last request failed on the connection itself (no answer in
    // time, the connection dropped), null when the server answered.
    QString lostBecause() const
    {
        const int error = m_timedOut ? ETIMEDOUT : m_api.connectionError(m_http);
        return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
    }

private:
    // libcups asks whether to go on waiting once an answer is late: never.
    static int giveUp(http_t *, void *connection)
    {
        static_cast<Connection *>(connection)->m_timedOut = true;
        return 0;
    }

    const Cups &m_api;
    http_t *m_http;
    bool m_timedOut = false;
};

struct DestDeleter
{
    const Cups *api;
    // cupsGetNamedDest() returns an array of one destination that its caller owns, hence the count
    // of 1; its options go with it. unique_ptr skips the deleter for a null pointer, so api may be
    // null when there is no destination.
    void operator()(cups_dest_t *dest) const { api->freeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

// With a null name, CUPS applies lp's own order; either way it merges the
// user's and the system's lpoptions into the queue's defaults and asks the
// server whether the destination exists, as lp does.
DestPtr namedDest(const Cups &api, const Connection &server, const QString &name)
{
    const QByteArray queue = name.section(u'/', 0, 0).toLocal8Bit();
    const QByteArray instance = name.section(u'/', 1).toLocal8Bit();
    return DestPtr(api.getNamedDest(server.http(), name.isNull() ? nullptr : queue.constData(),
                                    instance.isEmpty() ? nullptr : instance.constData()),
                   DestDeleter{&api});
}

// An option that is not set gives a null string, one set to nothing an empty string. keepPage()
// relies on null to know that no paper was named.
QString optionOf(const Cups &api, const cups_dest_t &dest, const char *name)
{
    const char *value = api.getOption(name, dest.num_options, dest.options);
    return value ? QString::fromLocal8Bit(value) : QString();
}

PageTurn turnOf(const Cups &api, const cups_dest_t &dest)
{
    return pageTurn(optionOf(api, dest, "orientation-requested"), optionOf(api, dest, "landscape"));
}

// A job's options as lp builds them: a copy of the destination's, which
// frees itself.
class JobOptions
{
public:
    // Each option is added to a list of its own, so later changes leave the destination's options
    // alone and each list is freed by its own owner.
    JobOptions(const Cups &api, const cups_dest_t &dest) : m_api(api)
    {
        for (int i = 0; i < dest.num_options; ++i)
            set(dest.options[i].name, dest.options[i].value);
    }
    ~JobOptions() { m_api.freeOptions(m_count, m_options); }
    JobOptions(const JobOptions &) = delete;
    JobOptions &operator=(const JobOptions &) = delete;

    // cupsAddOption() replaces the value of a name already in the list, and may move the array as
    // it grows. The returned count must be stored each time, and a pointer taken from options() is
    // good only until the next set() or remove().
    void set(const char *name, const char *value) { m_count = m_api.addOption(name, value, m_count, &m_options); }
    void remove(const char *name) { m_count = m_api.removeOption(name, m_count, &m_options); }
    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    const Cups &m_api;
    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

// The pages were laid out for the paper and the turn that the destination
// asked for when it was found: should the user's choices have changed since,
// the job still asks for those.
void keepPage(const Cups &api, const cups_dest_t &now, const PrintDestination &found, JobOptions &options)
{
    // Found with "A4" and now "Letter", the job is set back to "A4"; found with no paper and now
    // "A4", the option is removed, so that the printer again uses its own.
    if (optionOf(api, now, "media") != found.media) {
        if (found.media.isNull())
            options.remove("media");
        else
            options.set("media", found.media.toLocal8Bit().constData());
    }
    // The turns are compared, not the option texts, since two options can ask for one. When they
    // differ, landscape is removed so that only orientation-requested speaks, and the number of
    // the PageTurn value is sent as it stands.
    if (turnOf(api, now) != found.turn) {
        options.remove("landscape");
        options.set("orientation-requested", QByteArray::number(int(found.turn)).constData());
    }
}

EPrinter refusal(const Cups &api, const Connection &server, const QString &queue)
{
    const QString lost = server.lostBecause();
    if (!lost.isNull())
        return EPrinter(Messages::printSystemUnreachable(lost));
    const QString reason = QString::fromLocal8Bit(api.lastErrorString());
    switch (api.lastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return EPrinter(Messages::printerNotAccepting(queue));
    case IPP_STATUS_ERROR_INTERNAL:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return EPrinter(Messages::printSystemUnreachable(reason));
    default:
        return EPrinter(Messages::printJobRefused(queue, reason));
    }
}

// An open job of the destination: cancelled unless its document was handed over.
class DestJob
{
public:
    DestJob(const Cups &api, Connection &server, cups_dest_t &dest, const QString &queue, const QString &title,
            const JobOptions &options)
        : m_api(api), m_server(server), m_dest(dest), m_queue(queue), m_info(api.copyDestInfo(server.http(), &dest))
    {
        if (!m_info)
            throw refusal(api, server, queue);
        const ipp_status_t created = api.createDestJob(server.http(), &dest, m_info, &m_id, title.toUtf8().constData(),
                                                       options.count(), options.options());
        if (created > IPP_STATUS_OK_CONFLICTING || m_id <= 0) {
            const EPrinter failure = refusal(api, server, queue);
            cancel();
            api.freeDestInfo(m_info);
            throw failure;
        }
    }
    ~DestJob()
    {
        if (!m_handedOver)
            cancel();
        m_api.freeDestInfo(m_info);
    }
    DestJob(const DestJob &) = delete;
    DestJob &operator=(const DestJob &) = delete;

    void send(QFile &pdf, const QString &title)
    {
        if (m_api.startDestDocument(m_server.http(), &m_dest, m_info, m_id, title.toUtf8().constData(), CUPS_FORMAT_PDF,
                                    0, nullptr, 1)
            != HTTP_STATUS_CONTINUE)
            throw refusal(m_api, m_server, m_queue);
        constexpr qint64 ChunkSize = 64 * 1024;
        QByteArray chunk(ChunkSize, Qt::Uninitialized);
        for (;;) {
            const qint64 read = pdf.read(chunk.data(), ChunkSize);
            if (read < 0)
                throw EPrinter(Messages::invalidPrinter());
            if (read == 0)
                break;
            if (m_api.writeRequestData(m_server.http(), chunk.constData(), size_t(read)) != HTTP_STATUS_CONTINUE) {
                // The server's answer tells why it stopped reading.
                m_api.finishDestDocument(m_server.http(), &m_dest, m_info);
                throw refusal(m_api, m_server, m_queue);
            }
        }
        // libcups gives the status of the request before when the
        // connection fails at the document's end: the connection tells.
        if (m_api.finishDestDocument(m_server.http(), &m_dest, m_info) > IPP_STATUS_OK_CONFLICTING
            || !m_server.lostBecause().isNull())
            throw refusal(m_api, m_server, m_queue);
        m_handedOver = true;
    }

private:
    // On a connection of its own: the job's may be the one that failed. A
    // server that cannot be reached now keeps the job, there is no one else
    // to tell.
    void cancel() noexcept
    {
        if (m_id <= 0)
            return;
        try {
            const Connection fresh(m_api);
            m_api.cancelDestJob(fresh.http(), &m_dest, m_id);
        } catch (const EPrinter &) {
        }
    }

    const Cups &m_api;
    Connection &m_server;
    cups_dest_t &m_dest;
    QString m_queue;
    cups_dinfo_t *m_info = nullptr;
    int m_id = 0;
    bool m_handedOver = false;
};

// Why the destination cannot be had: libcups reports a server that stopped
// answering as a destination that does not exist.
EPrinter destinationMissing(const Cups &api, const Connection &server, const QString &queue)
{
    const QString lost = server.lostBecause();
    if (!lost.isNull())
        return EPrinter(Messages::printSystemUnreachable(lost));
    if (queue.isNull() || api.lastError() <= IPP_STATUS_OK_CONFLICTING || api.lastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return EPrinter(Messages::noDefaultPrinter());
    return EPrinter(Messages::printJobRefused(queue, QString::fromLocal8Bit(api.lastErrorString())));
}

} // namespace

PrintDestination findPrintDestination(const QString &name)
{
    const Cups *api = cups();
    if (!api)
        throw EPrinter(Messages::noDefaultPrinter());
    const Connection server(*api);
    const DestPtr dest = namedDest(*api, server, name);
    if (!dest)
        throw destinationMissing(*api, server, name);
    PrintDestination found;
    found.name = QString::fromLocal8Bit(dest->name);
    if (dest->instance)
        found.name += u'/' + QString::fromLocal8Bit(dest->instance);
    found.media = optionOf(*api, *dest, "media");
    found.turn = turnOf(*api, *dest);
    return found;
}

void submitPdfJob(const PrintDestination &destination, const QString &title, const QString &pdfPath)
{
    const Cups *api = cups();
    if (!api)
        throw EPrinter(Messages::noDefaultPrinter());
    Connection server(*api);
    const DestPtr dest = namedDest(*api, server, destination.name);
    if (!dest)
        throw destinationMissing(*api, server, destination.name);
    JobOptions options(*api, *dest);
    keepPage(*api, *dest, destination, options);

    QFile pdf(pdfPath);
    if (!pdf.open(QIODevice::ReadOnly))
        throw EPrinter(Messages::invalidPrinter());
    DestJob job(*api, server, *dest, destination.name, title, options);
    job.send(pdf, title);
}
