// SPDX-License-Identifier: MIT
#include "platform/Printer.h"

#include "platform/BitmapGlyphs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/Image.h"
#include "platform/PdfCompaction.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxDocNameLength = 31;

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

const PrintDestination &TPrinter::destination()
{
    if (m_destination)
        return *m_destination;
    const std::optional<PrintDestination> found = defaultPrintDestination();
    // Qt's description of the destination: its papers, their printable areas, its default paper.
    const QPrinterInfo info = found ? QPrinterInfo::printerInfo(found->name) : QPrinterInfo();
    if (info.isNull())
        throw EPrinter(Messages::noDefaultPrinter());
    QPrinter probe(info, QPrinter::HighResolution);
    probe.setResolution(Resolution);
    const QPageLayout page = usePaper(probe, info.defaultPageSize(), found->turn);
    m_printable = page.paintRectPixels(Resolution);
    m_page = QPageLayout(page.pageSize(), page.orientation(), QMarginsF());
    m_destination = found;
    return *m_destination;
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
    destination();
    auto job = std::make_unique<Job>();
    job->name = m_title.left(MaxDocNameLength);
    if (!job->file.open() || !job->pdf.open(QIODevice::WriteOnly))
        throw EPrinter(Messages::invalidPrinter());
    job->writer = std::make_unique<QPdfWriter>(&job->pdf);
    job->writer->setTitle(job->name);
    job->writer->setResolution(Resolution);
    if (!job->writer->setPageLayout(m_page) || !job->painter.begin(job->writer.get()))
        throw EPrinter(Messages::invalidPrinter());
    job->painter.translate(m_printable.topLeft());
    m_job = std::move(job);
    m_inked = QRegion();
    m_open = true;
    applyFont();
}

void TPrinter::NewPage()
{
    checkPrinting();
    m_job->writer->newPage();
    m_inked = QRegion();
}

void TPrinter::EndDoc()
{
    checkPrinting();
    const std::unique_ptr<Job> job = std::move(m_job);
    // Closed and no longer printing however the handing over ends.
    const auto closed = qScopeGuard([this] { m_open = false; });
    job->painter.end();
    const QByteArray pdf = compactedPdf(job->pdf.data(), job->fallbackText);
    if (job->file.write(pdf) != pdf.size() || !job->file.flush())
        throw EPrinter(Messages::invalidPrinter());
    job->file.close();
    submitPdfJob(*m_destination, job->name, job->file.fileName());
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
    destination();
    return m_printable.width();
}

int TPrinter::PageHeight()
{
    destination();
    return m_printable.height();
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
    m_inked += QRect(QPoint(x, y), picture.size());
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
    if (m_inked.intersects(cells))
        surface.fillRect(cells, Qt::white);
    m_inked += cells;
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
