// SPDX-License-Identifier: MIT
#include "platform/Printer.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/Image.h"
#include "platform/PrintDestination.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

constexpr qsizetype MaxDocNameLength = 31;

// The printing system's abort callback ran the window's waiting messages while
// pages were handed over; here the job's owner does the same, so the window
// stays responsive and a second job is refused while this one is open.
void letWaitingEventsRun()
{
    QCoreApplication::processEvents();
}

// Puts the device on the destination's default paper, turned as the
// destination asks, and returns the printable area in device pixels. The
// device then draws from the paper's top-left corner: the printable area of a
// turned page is not one that Qt would accept as margins.
QRect usePaper(QPrinter &device, const QPageSize &paper, PageTurn turn)
{
    QPageLayout page = device.pageLayout();
    // A destination that describes no paper, such as a raw queue, keeps Qt's page.
    if (paper.isValid()) {
        // Qt takes the printer's own name for the paper, the one that the job asks for.
        device.setPageSize(paper);
        QPageLayout upright = device.pageLayout();
        upright.setUnits(QPageLayout::Point);
        page = QPageLayout(upright.pageSize(), pageOrientation(turn), turnedMargins(upright.minimumMargins(), turn),
                           QPageLayout::Point);
        device.setPageOrientation(page.orientation());
    }
    device.setFullPage(true);
    return page.paintRectPixels(TPrinter::Resolution);
}

} // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
    // A job still open when the program ends is handed over with what it holds.
    if (m_painter)
        m_painter->end();
}

QPrinter &TPrinter::printer()
{
    if (m_printer)
        return *m_printer;
    const std::optional<PrintDestination> destination = defaultPrintDestination();
    // Qt's description of the destination: its papers, their printable areas, its default paper.
    const QPrinterInfo found = destination ? QPrinterInfo::printerInfo(destination->name) : QPrinterInfo();
    if (found.isNull())
        throw EPrinter(Messages::noDefaultPrinter());
    auto device = std::make_unique<QPrinter>(found, QPrinter::HighResolution);
    device->setResolution(Resolution);
    device->setOutputFormat(QPrinter::NativeFormat);
    // A CUPS queue may default to grey scale, which would print the red header grey.
    device->setColorMode(QPrinter::Color);
    m_printable = usePaper(*device, found.defaultPageSize(), destination->turn);
    m_printer = std::move(device);
    return *m_printer;
}

void TPrinter::checkPrinting() const
{
    if (!Printing())
        throw EPrinter(Messages::notPrinting());
}

QPainter &TPrinter::painter()
{
    checkPrinting();
    return *m_painter;
}

bool TPrinter::Printing() const
{
    return m_painter != nullptr;
}

void TPrinter::BeginDoc()
{
    if (Printing())
        throw EPrinter(Messages::printing());
    QPrinter &device = printer();
    device.setDocName(m_title.left(MaxDocNameLength));
    auto surface = std::make_unique<QPainter>();
    if (!surface->begin(&device))
        throw EPrinter(Messages::invalidPrinter());
    surface->translate(m_printable.topLeft());
    m_painter = std::move(surface);
    applyFont();
    letWaitingEventsRun();
}

void TPrinter::NewPage()
{
    checkPrinting();
    // The printing system's answer does not matter: the job goes on.
    m_printer->newPage();
    letWaitingEventsRun();
}

void TPrinter::EndDoc()
{
    checkPrinting();
    letWaitingEventsRun();
    m_painter->end();
    m_painter.reset();
}

int TPrinter::PageWidth()
{
    printer();
    return m_printable.width();
}

int TPrinter::PageHeight()
{
    printer();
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
    if (!m_painter)
        return;
    m_painter->setFont(m_font);
    m_painter->setPen(m_fontColor);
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
}

void TPrinter::textOut(int x, int y, const QString &text)
{
    QPainter &surface = painter();
    const QFontMetrics metrics = surface.fontMetrics();
    surface.fillRect(x, y, metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent(), Qt::white);
    surface.drawText(x, y + metrics.ascent(), visibleText(text));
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
