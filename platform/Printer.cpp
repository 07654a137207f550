// SPDX-License-Identifier: MIT
#include "platform/Printer.h"

#include "platform/BitmapGlyphs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/Image.h"
#include "platform/PdfCompaction.h"
#include "platform/Worker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegion>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxDocNameLength = 31;
// How long a look-up of the destination may take in all. Qt's part of it
// asks libcups on its default connection, which waits a minute for each
// answer of a server that stopped answering since our own first request.
constexpr std::chrono::seconds LookUpBound{30};

// Puts the probe on the destination's default paper, turned as the
// destination asks, and returns the page with the printable area as its
// margins. Those of a turned page are not ones that Qt would accept from a
// printer, so the page is built here from the upright paper's.
QPageLayout usePaper(QPrinter &probe, const QPageSize &paper, PageTurn turn)
{
    // A destination that describes no paper, such as a raw queue, keeps Qt's page.
    if (!paper.isValid())
        return probe.pageLayout();
    // Qt takes the printer's own name for the paper, the one that the job asks for.
    probe.setPageSize(paper);
    QPageLayout upright = probe.pageLayout();
    upright.setUnits(QPageLayout::Point);
    return QPageLayout(upright.pageSize(), pageOrientation(turn), turnedMargins(upright.minimumMargins(), turn),
                       QPageLayout::Point);
}

} // namespace

// Qt's description of the destination: its papers, their printable areas,
// its default paper. On a worker: Qt asks the printing system too.
TPrinter::Setup TPrinter::setupOf(const PrintDestination &found)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(found.name);
    if (info.isNull())
        throw EPrinter(Messages::noDefaultPrinter());
    QPrinter probe(info, QPrinter::HighResolution);
    probe.setResolution(Resolution);
    const QPageLayout page = usePaper(probe, info.defaultPageSize(), found.turn);
    return Setup{found, QPageLayout(page.pageSize(), page.orientation(), QMarginsF()),
                 page.paintRectPixels(Resolution)};
}

// An open job: its PDF, drawn in memory and compacted into a temporary file
// that the printing system then reads.
struct TPrinter::Job
{
    // In TMPDIR, as lp spools; Qt's own temporary folder would quietly be
    // the current one when TMPDIR names a folder that is gone.
    QTemporaryFile file{qEnvironmentVariable("TMPDIR", u"/tmp"_s) + u"/norvale-XXXXXX.pdf"_s};
    QBuffer pdf;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    QString name;
    Setup setup;
    // What was drawn on the page so far: a text's cells are filled white
    // only where they would cover some of it, so that the job is no bigger
    // than its ink.
    QRegion inked;
    FallbackText fallbackText;
};

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
    // A job still open when the program ends is handed over with what it
    // holds; a refusal then has no window left to be shown in.
    if (Printing()) {
        try {
            EndDoc();
        } catch (const EPrinter &) {
        }
    }
}

// The look-up on a thread of its own, waited for within LookUpBound; one
// that takes longer is left to end on its own, with what it owns.
TPrinter::Setup TPrinter::boundedLookUp(const QString &queue)
{
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<Setup> setup;
        std::exception_ptr failure;
    };
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, queue] {
        std::optional<Setup> setup;
        std::exception_ptr failure;
        try {
            setup = setupOf(findPrintDestination(queue));
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(outcome->mutex);
        outcome->setup = std::move(setup);
        outcome->failure = failure;
        outcome->ended.notify_all();
    }).detach();
    std::unique_lock lock(outcome->mutex);
    if (!outcome->ended.wait_for(lock, LookUpBound, [&] { return outcome->setup || outcome->failure; }))
        throw EPrinter(Messages::printSystemUnreachable(QString::fromLocal8Bit(std::strerror(ETIMEDOUT))));
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->setup);
}

TPrinter::Setup TPrinter::lookUp()
{
    Setup setup = runOnWorker([queue = m_queue] { return boundedLookUp(queue); });
    m_queue = setup.destination.name;
    return setup;
}

QRect TPrinter::printable()
{
    return m_job ? m_job->setup.printable : lookUp().printable;
}

void TPrinter::checkPrinting() const
{
    if (!m_job)
        throw EPrinter(Messages::notPrinting());
}

QPainter &TPrinter::painter()
{
    checkPrinting();
    return m_job->painter;
}

bool TPrinter::Printing() const
{
    return m_open;
}

void TPrinter::BeginDoc()
{
    if (Printing())
        throw EPrinter(Messages::printing());
    // A second job is refused from here on, while the look-up waits too.
    m_open = true;
    auto notOpened = qScopeGuard([this] { m_open = false; });
    auto job = std::make_unique<Job>();
    job->setup = lookUp();
    job->name = m_title.left(MaxDocNameLength);
    if (!job->file.open() || !job->pdf.open(QIODevice::WriteOnly))
        throw EPrinter(Messages::invalidPrinter());
    job->writer = std::make_unique<QPdfWriter>(&job->pdf);
    job->writer->setTitle(job->name);
    job->writer->setResolution(Resolution);
    if (!job->writer->setPageLayout(job->setup.page) || !job->painter.begin(job->writer.get()))
        throw EPrinter(Messages::invalidPrinter());
    job->painter.translate(job->setup.printable.topLeft());
    m_job = std::move(job);
    notOpened.dismiss();
    applyFont();
}

void TPrinter::NewPage()
{
    checkPrinting();
    m_job->writer->newPage();
    m_job->inked = QRegion();
}

void TPrinter::EndDoc()
{
    checkPrinting();
    // No longer printing however the handing over ends, once the job is gone.
    const auto closed = qScopeGuard([this] { m_open = false; });
    const std::unique_ptr<Job> job = std::move(m_job);
    job->painter.end();
    const QByteArray pdf = compactedPdf(job->pdf.data(), job->fallbackText);
    if (job->file.write(pdf) != pdf.size() || !job->file.flush())
        throw EPrinter(Messages::invalidPrinter());
    job->file.close();
    submitPdfJob(job->setup.destination, job->name, job->file.fileName());
}

void TPrinter::drawJob(const std::function<void()> &drawing)
{
    QEventLoop waiting;
    std::exception_ptr failure;
    std::thread drawer([&] {
        try {
            drawing();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    // The loop also ends when the program is told to quit: the job is still
    // finished and handed over.
    drawer.join();
    if (failure)
        std::rethrow_exception(failure);
}

int TPrinter::PageWidth()
{
    return printable().width();
}

int TPrinter::PageHeight()
{
    return printable().height();
}

void TPrinter::setFont(const TFontSpec &font, int screenDpi)
{
    const int points = font.pointSize(screenDpi);
    m_font = QFont(font.face());
    // A character height, to the nearest device pixel: 14 points are 58 pixels.
    m_font.setPixelSize((points * Resolution + 36) / 72);
    m_font.setBold(font.Bold);
    m_fontColor = font.Color;
    applyFont();
}

void TPrinter::setFontColor(const QColor &color)
{
    m_fontColor = color;
    applyFont();
}

void TPrinter::applyFont()
{
    if (!m_job)
        return;
    m_job->painter.setFont(m_font);
    m_job->painter.setPen(m_fontColor);
}

const QImage &TPrinter::prepared(const QImage &picture, const QColor &transparent)
{
    if (m_prepared.isNull() || m_preparedFrom != picture.cacheKey() || m_preparedTransparent != transparent) {
        m_prepared = transparent.isValid() ? withTransparentColor(picture, transparent) : picture;
        m_preparedFrom = picture.cacheKey();
        m_preparedTransparent = transparent;
    }
    return m_prepared;
}

void TPrinter::drawImage(int x, int y, const QImage &picture, const QColor &transparent)
{
    QPainter &surface = painter();
    if (picture.isNull())
        return;
    surface.drawImage(x, y, prepared(picture, transparent));
    m_job->inked += QRect(QPoint(x, y), picture.size());
}

void TPrinter::textOut(int x, int y, const QString &text)
{
    QPainter &surface = painter();
    const QFontMetrics metrics = surface.fontMetrics();
    // Composed, a letter and its marks are one glyph where the font has one,
    // which a PDF reader extracts as the letter it shows; drawn apart, the
    // marks break the word where they stand.
    const QString shown = visibleText(text).normalized(QString::NormalizationForm_C);
    const QRect cells(x, y, metrics.horizontalAdvance(shown), metrics.ascent() + metrics.descent());
    // On white paper a white cell shows only over something drawn before.
    if (m_job->inked.intersects(cells))
        surface.fillRect(cells, Qt::white);
    m_job->inked += cells;
    const QPoint baseline(x, y + metrics.ascent());
    surface.drawText(baseline, shown);
    drawBitmapGlyphs(surface, baseline, shown, m_job->fallbackText);
}

namespace {

TPrinter *thePrinter = nullptr;

void dropPrinter()
{
    delete thePrinter;
    thePrinter = nullptr;
}

} // namespace

TPrinter *Printer()
{
    if (!thePrinter) {
        thePrinter = new TPrinter;
        // Qt's printing must be done with before the application object goes.
        qAddPostRoutine(dropPrinter);
    }
    return thePrinter;
}
