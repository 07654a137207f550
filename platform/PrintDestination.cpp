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
    // decltype only reads the declarations in cups.h, so naming the functions here makes no
    // link-time reference to libcups, and each pointer keeps the exact signature that its calls
    // are checked against.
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

    // A single missing symbol makes cups() answer null, so code that holds a Cups can call any
    // pointer without testing it. A function added above needs a place here and a resolve() in
    // cups().
    bool complete() const
    {
        return getNamedDest && getOption && freeDests && addOption && removeOption && freeOptions && copyDestInfo
            && freeDestInfo && createDestJob && startDestDocument && writeRequestData && finishDestDocument
            && cancelDestJob && lastError && lastErrorString && server && port && encryption && openConnection
            && closeConnection;
    }
};

// How long a server that does not answer is waited for, in milliseconds.
constexpr int ServerTimeout = 30000;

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
    // Initialised once, even when two threads arrive together, which matters because a job may be
    // submitted from the thread that drawJob() starts. A failure is remembered as well: later
    // calls do not try to load again.
    static const Cups loaded = [] {
        Cups found;
        // The 2 is the library's major version, libcups.so.2 on Linux. Destroying a QLibrary does
        // not unload what it loaded, so the pointers outlive this local object.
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
        }
        return found;
    }();
    return loaded.complete() ? &loaded : nullptr;
}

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
DestPtr namedDest(const Cups &api, const char *name, const char *instance)
{
    return DestPtr(api.getNamedDest(CUPS_HTTP_DEFAULT, name, instance), DestDeleter{&api});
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

// Reads the error that libcups keeps from its latest call, so it must run on the same thread,
// before any other CUPS call replaces that error.
EPrinter refusal(const Cups &api, const QString &queue)
{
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
    DestJob(const Cups &api, cups_dest_t &dest, const QString &queue, const QString &title, const JobOptions &options)
        : m_api(api), m_dest(dest), m_queue(queue), m_info(api.copyDestInfo(CUPS_HTTP_DEFAULT, &dest))
    {
        // A constructor that throws gets no destructor call, so both failure paths here have to
        // release by hand whatever they already hold.
        if (!m_info)
            throw refusal(api, queue);
        const ipp_status_t created = api.createDestJob(CUPS_HTTP_DEFAULT, &dest, m_info, &m_id,
                                                       title.toUtf8().constData(), options.count(), options.options());
        // IPP's success codes run up to OK_CONFLICTING, so a job whose options were partly ignored
        // or substituted still counts as created.
        if (created > IPP_STATUS_OK_CONFLICTING || m_id <= 0) {
            // Built before the cancelling, which is a request of its own and would overwrite the
            // reason.
            const EPrinter failure = refusal(api, queue);
            if (m_id > 0)
                api.cancelDestJob(CUPS_HTTP_DEFAULT, &dest, m_id);
            api.freeDestInfo(m_info);
            throw failure;
        }
    }
    ~DestJob()
    {
        // Reached with m_handedOver false when send() threw, or was never called; the server would
        // otherwise keep a job without its whole document.
        if (!m_handedOver)
            m_api.cancelDestJob(CUPS_HTTP_DEFAULT, &m_dest, m_id);
        m_api.freeDestInfo(m_info);
    }
    DestJob(const DestJob &) = delete;
    DestJob &operator=(const DestJob &) = delete;

    void send(QFile &pdf, const QString &title)
    {
        // CONTINUE means that the server is ready for the data. The final 1 marks this as the
        // job's last document, and 0 with nullptr gives the document no options beyond the job's.
        if (m_api.startDestDocument(CUPS_HTTP_DEFAULT, &m_dest, m_info, m_id, title.toUtf8().constData(),
                                    CUPS_FORMAT_PDF, 0, nullptr, 1)
            != HTTP_STATUS_CONTINUE)
            throw refusal(m_api, m_queue);
        constexpr qint64 ChunkSize = 64 * 1024;
        QByteArray chunk(ChunkSize, Qt::Uninitialized);
        // A file of 150000 bytes goes out as 65536, 65536 and 18928 bytes; the next read returns 0
        // and ends the loop.
        for (;;) {
            const qint64 read = pdf.read(chunk.data(), ChunkSize);
            if (read < 0)
                throw EPrinter(Messages::invalidPrinter());
            if (read == 0)
                break;
            if (m_api.writeRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(read)) != HTTP_STATUS_CONTINUE) {
                // The server's answer tells why it stopped reading.
                m_api.finishDestDocument(CUPS_HTTP_DEFAULT, &m_dest, m_info);
                throw refusal(m_api, m_queue);
            }
        }
        // The server's verdict on the whole document arrives only here, so the writes having
        // succeeded is not enough to keep the job.
        if (m_api.finishDestDocument(CUPS_HTTP_DEFAULT, &m_dest, m_info) > IPP_STATUS_OK_CONFLICTING)
            throw refusal(m_api, m_queue);
        m_handedOver = true;
    }

private:
    const Cups &m_api;
    cups_dest_t &m_dest;
    QString m_queue;
    cups_dinfo_t *m_info = nullptr;
    int m_id = 0;
    bool m_handedOver = false;
};

// Why the destination found earlier cannot be had now: libcups reports an
// unreachable server as a destination that does not exist.
EPrinter destinationLost(const Cups &api, const QString &queue)
{
    // Status and reason are copied first, because the connection attempt below can replace them.
    const ipp_status_t status = api.lastError();
    const QString reason = QString::fromLocal8Bit(api.lastErrorString());
    http_t *server =
        api.openConnection(api.server(), api.port(), nullptr, AF_UNSPEC, api.encryption(), 1, ServerTimeout, nullptr);
    if (!server)
        return EPrinter(Messages::printSystemUnreachable(QString::fromLocal8Bit(std::strerror(errno))));
    api.closeConnection(server);
    // The server answers and the lookup left no error status, so the destination itself is what is
    // missing.
    if (status <= IPP_STATUS_OK_CONFLICTING)
        return EPrinter(Messages::noDefaultPrinter());
    return EPrinter(Messages::printJobRefused(queue, reason));
}

} // namespace

std::optional<PrintDestination> defaultPrintDestination()
{
    const Cups *api = cups();
    if (!api)
        return std::nullopt;
    const DestPtr dest = namedDest(*api, nullptr, nullptr);
    if (!dest)
        return std::nullopt;
    PrintDestination found;
    found.name = QString::fromLocal8Bit(dest->name);
    // submitPdfJob() splits the name at the first slash again: "office/duplex" becomes queue
    // "office" and instance "duplex", while plain "office" gives an empty instance, passed on as
    // null.
    if (dest->instance)
        found.name += u'/' + QString::fromLocal8Bit(dest->instance);
    found.media = optionOf(*api, *dest, "media");
    found.turn = turnOf(*api, *dest);
    return found;
}

void submitPdfJob(const PrintDestination &destination, const QString &title, const QString &pdfPath)
{
    const Cups *api = cups();
    const QByteArray queue = destination.name.section(u'/', 0, 0).toLocal8Bit();
    const QByteArray instance = destination.name.section(u'/', 1).toLocal8Bit();
    // The destination is looked up afresh, so the job takes the options in force now; keepPage()
    // then restores the paper and turn.
    const DestPtr dest = api ? namedDest(*api, queue.constData(), instance.isEmpty() ? nullptr : instance.constData())
                             : DestPtr(nullptr, DestDeleter{api});
    if (!dest)
        throw api ? destinationLost(*api, destination.name) : EPrinter(Messages::noDefaultPrinter());
    JobOptions options(*api, *dest);
    keepPage(*api, *dest, destination, options);

    QFile pdf(pdfPath);
    // Opened before the job is created, so an unreadable file leaves nothing to cancel on the
    // server.
    if (!pdf.open(QIODevice::ReadOnly))
        throw EPrinter(Messages::invalidPrinter());
    // The job refers to the destination and must be destroyed before it, which the order of these
    // locals ensures.
    DestJob job(*api, *dest, destination.name, title, options);
    job.send(pdf, title);
}
