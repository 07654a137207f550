// SPDX-License-Identifier: MIT
// The printer object and the printed listing on a private CUPS daemon whose
// queue captures each job as PDF; the jobs are read back with poppler's tools.
#include "assets/NorvaleAssets.h"
#include "listing/core/ListingLayout.h"
#include "listing/core/PrintListing.h"
#include "listing/PrinterListing.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/Printer.h"
#include "tests/listing/CapturedJobs.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Device pixels per inch, the unit of the layout's coordinates. Positions read from a PDF are in
// points, 72 per inch, and are converted with Dpi / 72.
constexpr int Dpi = TPrinter::Resolution;
// Words may sit this many device pixels away from where the layout puts them.
constexpr double Tolerance = 2.0;

// Zero-padding to five digits makes text order equal number order up to file99999.txt, which
// failureInListingEndsJob relies on when it sorts. The names hold no spaces, so each comes back
// from the PDF as one word.
QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(u"file%1.txt"_s.arg(i, 5, 10, QLatin1Char('0')));
    return names;
}

// The thresholds leave smoothed edges out: red half mixed with white is about 255, 128, 128 and
// does not count.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// Pure red fails the first condition, so no pixel is both red and dark. Black half mixed with
// white, about 128, 128, 128, counts as neither.
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// Fails the listing at one name, as a list that has become shorter would.
class FailingCanvas : public PrintCanvas
{
public:
    // failingName counts from 0 in drawing order. The inner canvas is held by reference and must
    // outlive this one.
    FailingCanvas(PrintCanvas &inner, int failingName) : m_inner(inner), m_failingName(failingName) { }

    void setTitle(const QString &title) override { m_inner.setTitle(title); }
    void beginDoc() override { m_inner.beginDoc(); }
    void newPage() override { m_inner.newPage(); }
    void endDoc() override { m_inner.endDoc(); }
    int pageWidth() const override { return m_inner.pageWidth(); }
    int pageHeight() const override { return m_inner.pageHeight(); }
    void setPrintFont() override { m_inner.setPrintFont(); }
    void setFontColor(const QColor &color) override { m_inner.setFontColor(color); }
    void drawBanner(int x, int y) override { m_inner.drawBanner(x, y); }
    void drawText(int x, int y, const QString &text) override
    {
        // The height test comes first, so header texts drawn above FirstLineY do not advance the
        // counter. The old count is compared: with failingName 5, names 0 to 4 are passed on and
        // the sixth throws before it reaches the inner canvas.
        if (y >= ListingLayout::FirstLineY && m_namesDrawn++ == m_failingName)
            throw EStringListError(Messages::listIndexOutOfBounds(m_failingName));
        m_inner.drawText(x, y, text);
    }

private:
    PrintCanvas &m_inner;
    int m_failingName;
    int m_namesDrawn = 0;
};

enum class Operation { TextOut, DrawImage, NewPage, EndDoc };

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH. The macro has to stand outside every
// namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Operation)

class TestPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, and a failure here keeps them from running.
    // They share one printer object and one jobs folder, so captures are counted relative to what
    // the folder already holds.
    void initTestCase();
    void listingPages_data();
    void listingPages();
    void headerRedNamesBlack();
    void bannerStoredOnceDrawnOnEveryPage();
    void twoListingsTwoJobs();
    void documentName_data();
    void documentName();
    void fontKeepsItsPointSize_data();
    void fontKeepsItsPointSize();
    void transparentColourLeftUnpainted();
    void textCellsHideWhatLiesBelow();
    void beginWhileOpenIsRefused();
    void secondListingWhilePrintingIsRefused();
    void refusedWithoutJob_data();
    void refusedWithoutJob();
    void failureInListingEndsJob();

private:
    // Runs print, which must hand exactly one job to the printing system, and
    // returns that job's PDF, or an empty path when no job came.
    QString captureOne(const std::function<void()> &print);
    QString captureListing(const QStringList &names, const QString &folderText);
    QPointF deviceTopLeft(const QRectF &box) const;
    QPoint renderedPixel(int x, int y, int renderDpi) const;
    void checkAt(const PdfWord &word, int x, int y) const;

    TApplication m_application;
    // Stands in for the user's home while the tests run, and is removed with the test object.
    QTemporaryDir m_home;
    QString m_jobs;
    // Width and height of the printable area in device pixels, as the printer object reports them.
    // Layout expectations are computed from these, so the cases follow the queue's paper size.
    int m_width = 0;
    int m_height = 0;
    // Offset of the printable area from the sheet's corner, in device pixels. The printer draws
    // relative to the printable area, while PDF boxes and rendered pages are measured from the
    // sheet.
    QPoint m_margin;
    QImage m_banner;
    QColor m_transparent;
    TFontSpec m_font;
};

void TestPrinter::initTestCase()
{
    const QString socket = qEnvironmentVariable("CUPS_SERVER");
    QVERIFY2(socket.endsWith(u"/cups.sock"_s), "CUPS_SERVER must name the socket of the test daemon");
    QVERIFY(m_home.isValid());
    // Has to run before the first call of Printer(): the printer object keeps the printer it
    // finds, so a later change of environment would not move it to the test queue.
    useCupsClientEnvironment(socket, m_home.path());
    // Swaps the socket's file name for the jobs folder beside it: /tmp/x/cups.sock becomes
    // /tmp/x/jobs.
    m_jobs = socket.chopped(u"cups.sock"_s.size()) + u"jobs"_s;

    initNorvaleAssets();
    m_banner = QImage(u":/assets/banner.bmp"_s);
    QCOMPARE(m_banner.size(), QSize(443, 189));
    // The bottom-left pixel of the banner gives the colour that is to stay unpainted.
    m_transparent = m_banner.pixelColor(0, m_banner.height() - 1);
    m_font.Name = u"Times New Roman"_s;
    m_font.Height = -19;
    m_font.Charset = u"ANSI_CHARSET"_s;

    // The printable area as Qt reports it for the queue's default page.
    QPrinter probe(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    probe.setResolution(Dpi);
    const QRect printable = probe.pageLayout().paintRectPixels(Dpi);
    QVERIFY(!printable.isEmpty());
    // Taken from Qt's own page layout, independently of the printer object, whose width and height
    // are then compared with the same rectangle.
    m_margin = printable.topLeft();
    m_width = Printer()->PageWidth();
    m_height = Printer()->PageHeight();
    QCOMPARE(m_width, printable.width());
    QCOMPARE(m_height, printable.height());
    QVERIFY2(m_width >= 2 * ListingLayout::ColumnStep, "the layout checks need a page of two columns");
}

// Counts the jobs before printing, so those of earlier cases do not matter. A timeout or a surplus
// job gives an empty path, which callers must check before they read the PDF.
QString TestPrinter::captureOne(const std::function<void()> &print)
{
    const qsizetype before = capturedJobs(m_jobs).size();
    print();
    if (!waitForJobs(m_jobs, before + 1))
        return {};
    const QStringList jobs = capturedJobs(m_jobs);
    // Waiting only shows that enough jobs came. The folder is listed again so that an extra job
    // already there is reported instead of being taken for the expected one.
    if (jobs.size() != before + 1) {
        qWarning("%lld jobs came instead of one", qlonglong(jobs.size() - before));
        return {};
    }
    // The list runs from oldest to newest, so the last entry is the job just printed.
    return jobs.last();
}

QString TestPrinter::captureListing(const QStringList &names, const QString &folderText)
{
    return captureOne([&] { printListingOn(*Printer(), m_banner, m_transparent, m_font, names, folderText); });
}

// Turns points from the sheet's corner into device pixels from the printable area's corner. At 300
// pixels per inch with a margin of 50, a box 36 points from the left lies at 36 * 300 / 72 - 50 =
// 100.
QPointF TestPrinter::deviceTopLeft(const QRectF &box) const
{
    return box.topLeft() * Dpi / 72.0 - QPointF(m_margin);
}

// The way back, from the printer's coordinates to a pixel of a page rendered at renderDpi. The
// margin is added first because the image shows the whole sheet. Integer division rounds down: at
// 300 per inch with a margin of 50, x 100 rendered at 75 gives 150 * 75 / 300 = 37.
QPoint TestPrinter::renderedPixel(int x, int y, int renderDpi) const
{
    return QPoint((x + m_margin.x()) * renderDpi / Dpi, (y + m_margin.y()) * renderDpi / Dpi);
}

// Compares the top-left corner of the word's box, not its baseline. A miss marks the test as
// failed but returns only from here, so the caller goes on to its next check.
void TestPrinter::checkAt(const PdfWord &word, int x, int y) const
{
    const QPointF at = deviceTopLeft(word.box);
    QVERIFY2(qAbs(at.x() - x) <= Tolerance && qAbs(at.y() - y) <= Tolerance,
             qPrintable(u"\"%1\" on page %2 at %3,%4 instead of %5,%6"_s.arg(word.text)
                            .arg(word.page)
                            .arg(at.x(), 0, 'f', 1)
                            .arg(at.y(), 0, 'f', 1)
                            .arg(x)
                            .arg(y)));
}

void TestPrinter::listingPages_data()
{
    QTest::addColumn<int>("nameCount");

    const int perPage = int(ListingLayout::namesPerPage(m_width, m_height));
    const int lines = ListingLayout::linesPerColumn(m_height);
    QTest::newRow("no names: the header alone") << 0;
    QTest::newRow("one name") << 1;
    // The count that fills a page exactly is the boundary case: the expected result is a second
    // page that carries no name.
    QTest::newRow("a full page, then a page with its header alone") << perPage;
    QTest::newRow("one name more than a page") << perPage + 1;
    // Two full pages, then a full first column on the third: the last name, index 2 * perPage +
    // lines, lands on the first line of the second column.
    QTest::newRow("three pages, the last with a name in its second column") << 2 * perPage + lines + 1;
}

void TestPrinter::listingPages()
{
    QFETCH(int, nameCount);
    const QString folderText = u"/home/anne/Données"_s;
    const QStringList names = numberedNames(nameCount);

    const QString job = captureListing(names, folderText);
    QVERIFY(!job.isEmpty());
    QVERIFY(!Printer()->Printing());
    QCOMPARE(jobTitle(job), u"Norvale"_s);
    const int pages = pdfPageCount(job);
    // The expected count comes from the layout code, so this checks that the printed job follows
    // the layout, not the layout's own arithmetic.
    QCOMPARE(pages, int(ListingLayout::pageCount(nameCount, m_width, m_height)));

    const QList<PdfWord> words = pdfWords(job);
    // Keyed by text, which works because the names are distinct.
    QHash<QString, PdfWord> nameWords;
    for (int page = 1; page <= pages; ++page) {
        QList<PdfWord> header;
        for (const PdfWord &word : words) {
            // Header words sit near y 0 and names start at FirstLineY. Splitting halfway leaves
            // room for small shifts, so a misplaced word still lands in the right group and is
            // then caught by checkAt.
            if (word.page == page && deviceTopLeft(word.box).y() < ListingLayout::FirstLineY / 2)
                header.append(word);
            else if (word.page == page)
                nameWords.insert(word.text, word);
        }
        // Sorted by left edge, so the comparison does not depend on the order in which the words
        // were extracted.
        std::sort(header.begin(), header.end(),
                  [](const PdfWord &a, const PdfWord &b) { return a.box.left() < b.box.left(); });
        QStringList headerTexts;
        for (const PdfWord &word : std::as_const(header))
            headerTexts.append(word.text);
        // Comparing the whole list also catches a stray or missing header word. The folder text
        // has no space and so counts as one word.
        QCOMPARE(headerTexts, (QStringList{folderText, u"Page"_s, u":"_s, QString::number(page)}));
        checkAt(header.at(0), ListingLayout::FolderTextX, 0);
        checkAt(header.at(1), m_width - ListingLayout::PageNumberOffset, 0);
    }
    // Checked before the lookups below, where a missing name would only yield an empty word on
    // page 0.
    QCOMPARE(nameWords.size(), nameCount);
    for (int i = 0; i < nameCount; ++i) {
        const PdfWord word = nameWords.value(names.at(i));
        const ListingLayout::Placement at = ListingLayout::placement(i, m_width, m_height);
        // The index counts from 0, but the page in a placement counts from 1, as it does in
        // PdfWord.
        QCOMPARE(word.page, int(at.page));
        checkAt(word, at.x, at.y);
    }
}

void TestPrinter::headerRedNamesBlack()
{
    // One name more than a page holds gives two pages, so the colour has to change back to red for
    // the second header and to black again for its name.
    const int perPage = int(ListingLayout::namesPerPage(m_width, m_height));
    const QString job = captureListing(numberedNames(perPage + 1), u"/srv/partage/rapports"_s);
    QVERIFY(!job.isEmpty());

    constexpr int renderDpi = 75;
    for (int page = 1; page <= 2; ++page) {
        const QImage image = renderPage(job, page, renderDpi);
        QVERIFY(!image.isNull());
        // Only the part of the header from the folder text rightwards is examined. The strip
        // between half of FirstLineY and FirstLineY belongs to neither region.
        const QPoint headerFrom = renderedPixel(ListingLayout::FolderTextX, 0, renderDpi);
        const QPoint headerTo = renderedPixel(m_width, ListingLayout::FirstLineY / 2, renderDpi);
        const QPoint namesFrom = renderedPixel(0, ListingLayout::FirstLineY, renderDpi);
        const QPoint namesTo = renderedPixel(m_width, m_height, renderDpi);
        int headerRed = 0, headerDark = 0, namesRed = 0, namesDark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (x >= headerFrom.x() && x < headerTo.x() && y >= headerFrom.y() && y < headerTo.y()) {
                    // The tests return bool, which adds 0 or 1.
                    headerRed += isRed(pixel);
                    headerDark += isDark(pixel);
                } else if (x >= namesFrom.x() && x < namesTo.x() && y >= namesFrom.y() && y < namesTo.y()) {
                    namesRed += isRed(pixel);
                    namesDark += isDark(pixel);
                }
            }
        }
        QVERIFY2(headerRed > 50, qPrintable(u"page %1: %2 red pixels in the header"_s.arg(page).arg(headerRed)));
        QCOMPARE(headerDark, 0);
        // The limit is low because the second page holds a single name.
        QVERIFY2(namesDark > 10, qPrintable(u"page %1: %2 black pixels among the names"_s.arg(page).arg(namesDark)));
        QCOMPARE(namesRed, 0);
    }
}

void TestPrinter::bannerStoredOnceDrawnOnEveryPage()
{
    const int perPage = int(ListingLayout::namesPerPage(m_width, m_height));
    const QString onePage = captureListing({}, u"/a"_s);
    QVERIFY(!onePage.isEmpty());
    const QString threePages = captureListing(numberedNames(2 * perPage + 1), u"/a"_s);
    QVERIFY(!threePages.isEmpty());
    QCOMPARE(pdfPageCount(threePages), 3);

    QList<int> pages;
    QList<int> objects;
    qint64 bannerBytes = 0;
    bool masked = false;
    for (const PdfImageUse &use : pdfImages(threePages)) {
        if (use.type == u"image"_s) {
            pages.append(use.page);
            // Collects distinct PDF object numbers. Three uses of one object mean that the picture
            // is stored once and referred to from each page.
            if (!objects.contains(use.object))
                objects.append(use.object);
            bannerBytes = use.bytes;
            // One picture pixel to one device pixel.
            QCOMPARE(use.xPpi, Dpi);
            QCOMPARE(use.yPpi, Dpi);
        } else {
            masked = true;
        }
    }
    // Exactly one picture on each page, in page order. The masks were sorted out above, as they
    // are listed separately.
    QCOMPARE(pages, (QList<int>{1, 2, 3}));
    QCOMPARE(objects.size(), 1);
    QVERIFY2(masked, "the banner's transparent colour did not reach the job");

    // The names make the pages grow, the banner must not.
    const qint64 growthPerPage = (QFileInfo(threePages).size() - QFileInfo(onePage).size()) / 2;
    // A copy of the banner in every page would add at least its own size. With a banner of 60000
    // bytes the limit is 30000, which leaves room for the names' text and page overhead.
    QVERIFY2(growthPerPage < bannerBytes / 2,
             qPrintable(u"%1 bytes more per page, banner %2 bytes"_s.arg(growthPerPage).arg(bannerBytes)));
}

void TestPrinter::twoListingsTwoJobs()
{
    const QString first = captureListing(numberedNames(3), u"/premier"_s);
    QVERIFY(!first.isEmpty());
    const QString second = captureListing(numberedNames(2), u"/second"_s);
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
    for (const auto &[job, folderText, names] :
         {std::tuple(first, u"/premier"_s, 3), std::tuple(second, u"/second"_s, 2)}) {
        QCOMPARE(jobTitle(job), u"Norvale"_s);
        QCOMPARE(pdfPageCount(job), 1);
        const QList<PdfWord> words = pdfWords(job);
        // Four header words, namely folder text, "Page", ":" and the number, plus the names.
        QCOMPARE(words.size(), 4 + names);
        QCOMPARE(words.first().text, folderText);
    }
}

void TestPrinter::documentName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("documentName");

    QTest::newRow("short") << u"Norvale"_s << u"Norvale"_s;
    QTest::newRow("31 characters") << u"Liste des fichiers du dossier 1"_s << u"Liste des fichiers du dossier 1"_s;
    // The cut falls after the "d" of "de", the 31st character.
    QTest::newRow("longer: the first 31 characters")
        << u"Liste des fichiers du dossier de travail"_s << u"Liste des fichiers du dossier d"_s;
    QTest::newRow("accents") << u"Relevé à imprimer"_s << u"Relevé à imprimer"_s;
}

void TestPrinter::documentName()
{
    QFETCH(QString, title);
    QFETCH(QString, documentName);

    TPrinter &printer = *Printer();
    printer.setTitle(title);
    // Nothing is drawn between begin and end, yet a job must come out.
    const QString job = captureOne([&] {
        printer.BeginDoc();
        printer.EndDoc();
    });
    QVERIFY(!job.isEmpty());
    // Only the name handed to the printing system is shortened; the title property keeps its full
    // text.
    QCOMPARE(printer.Title(), title);
    QCOMPARE(jobTitle(job), documentName);
}

// The point size is rounded to a whole number before it is scaled to the printer. At 96 dpi, 19 *
// 72 / 96 = 14.25 becomes 14 points, and 14 * 300 / 72 = 58.3 becomes 58 pixels; without the first
// rounding it would be 59. The heights assume 300 device pixels per inch.
void TestPrinter::fontKeepsItsPointSize_data()
{
    QTest::addColumn<int>("screenDpi");
    QTest::addColumn<int>("pixelHeight");

    // 19 screen pixels: 14 points at 96 per inch, 11 at 120, 19 at 72.
    QTest::newRow("96 dpi screen") << 96 << 58;
    QTest::newRow("120 dpi screen") << 120 << 46;
    QTest::newRow("72 dpi screen") << 72 << 79;
}

void TestPrinter::fontKeepsItsPointSize()
{
    QFETCH(int, screenDpi);
    QFETCH(int, pixelHeight);
    const QString text = u"MMMMMMMMMM"_s;

    TPrinter &printer = *Printer();
    printer.setTitle(u"Norvale"_s);
    const QString job = captureOne([&] {
        printer.BeginDoc();
        printer.setFont(m_font, screenDpi);
        printer.textOut(0, 300, text);
        printer.EndDoc();
    });
    QVERIFY(!job.isEmpty());
    const QList<PdfWord> words = pdfWords(job);
    QCOMPARE(words.size(), 1);
    checkAt(words.first(), 0, 300);

    // m_font asks for Times New Roman. Liberation Serif has the same character widths, so its
    // metrics give the expected width.
    QFont expected(u"Liberation Serif"_s);
    expected.setPixelSize(pixelHeight);
    const double width = words.first().box.width() * Dpi / 72.0;
    const double expectedWidth = QFontMetricsF(expected).horizontalAdvance(text);
    // At 58 pixels, a size one pixel off changes the width by about 1.7 %, which is beyond the 1.5
    // % allowed.
    QVERIFY2(qAbs(width - expectedWidth) <= expectedWidth * 0.015,
             qPrintable(u"text %1 pixels wide instead of %2"_s.arg(width).arg(expectedWidth)));
}

void TestPrinter::transparentColourLeftUnpainted()
{
    // A picture 400 x 100, white with an opaque black band at x 100 to 200,
    // drawn over red text that runs across its whole width.
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 100; x < 200; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    }

    TPrinter &printer = *Printer();
    printer.setTitle(u"Norvale"_s);
    const QString job = captureOne([&] {
        printer.BeginDoc();
        printer.setFont(m_font);
        printer.setFontColor(Qt::red);
        printer.textOut(0, 0, u"MMMMMMMMMMMM"_s);
        // RGB32 carries no transparency, so only the colour passed here can leave the white
        // unpainted. The picture has to come after the text, or the band would have nothing to
        // cover.
        printer.drawImage(0, 0, picture, Qt::white);
        printer.EndDoc();
    });
    QVERIFY(!job.isEmpty());

    constexpr int renderDpi = 150;
    const QImage image = renderPage(job, 1, renderDpi);
    QVERIFY(!image.isNull());
    // Counts the pixels that pass the test in a rectangle given in the printer's coordinates, with
    // the right and bottom edges excluded.
    const auto count = [&](int fromX, int toX, int fromY, int toY, bool (*test)(QRgb)) {
        const QPoint from = renderedPixel(fromX, fromY, renderDpi);
        const QPoint to = renderedPixel(toX, toY, renderDpi);
        int n = 0;
        for (int y = from.y(); y < to.y(); ++y) {
            for (int x = from.x(); x < to.x(); ++x)
                n += test(image.pixel(x, y));
        }
        return n;
    };
    // Counts every pixel of the rectangle, through the same rounding as the dark count below, so
    // that the two can be compared exactly. The inset of 4 on each side keeps the band's smoothed
    // edges out.
    const int bandArea = count(104, 196, 4, 96, [](QRgb) { return true; });
    QVERIFY2(count(0, 96, 0, 60, isRed) > 20, "the text does not show through the white of the picture");
    QVERIFY2(count(204, 400, 0, 60, isRed) > 20, "the text does not show through the white of the picture");
    QCOMPARE(count(104, 196, 4, 96, isDark), bandArea);
    // The band is 100 device pixels square: the picture is drawn at its natural size.
    QCOMPARE(count(0, 96, 60, 100, isDark) + count(204, 500, 60, 100, isDark), 0);
    // Nothing dark below the band either: a picture drawn taller than 100 pixels would show here.
    QCOMPARE(count(100, 200, 104, 150, isDark), 0);
}

// Two texts are drawn at the same place. The later, shorter one must blank out the earlier one
// under its own cells and leave the rest visible.
void TestPrinter::textCellsHideWhatLiesBelow()
{
    TPrinter &printer = *Printer();
    printer.setTitle(u"Norvale"_s);
    const QString job = captureOne([&] {
        printer.BeginDoc();
        printer.setFont(m_font);
        printer.setFontColor(Qt::red);
        printer.textOut(0, 400, u"MMMMMMMMMM"_s);
        printer.setFontColor(Qt::black);
        printer.textOut(0, 400, u"ab"_s);
        printer.EndDoc();
    });
    QVERIFY(!job.isEmpty());
    const QList<PdfWord> words = pdfWords(job);
    // Both texts remain in the PDF even where one covers the other, so the later one is looked up
    // by its text.
    const auto ab = std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"ab"_s; });
    QVERIFY(ab != words.end());
    // The right edge of "ab" marks where its cells end, in pixels of the printable area.
    const int cellEnd = int(ab->box.right() * Dpi / 72.0) - m_margin.x();

    constexpr int renderDpi = 150;
    const QImage image = renderPage(job, 1, renderDpi);
    QVERIFY(!image.isNull());
    int redInCell = 0, redBeyond = 0;
    const QPoint from = renderedPixel(0, 400, renderDpi);
    const QPoint to = renderedPixel(m_width, 460, renderDpi);
    const int cellEndX = renderedPixel(cellEnd, 0, renderDpi).x();
    for (int y = from.y(); y < to.y(); ++y) {
        for (int x = from.x(); x < to.x(); ++x) {
            // The edge column and its neighbours count for neither side, since smoothing may mix
            // colours there. With the edge at 70, columns up to 68 are inside and those from 72
            // are beyond.
            if (x < cellEndX - 1)
                redInCell += isRed(image.pixel(x, y));
            else if (x > cellEndX + 1)
                redBeyond += isRed(image.pixel(x, y));
        }
    }
    QCOMPARE(redInCell, 0);
    QVERIFY2(redBeyond > 50, "the earlier text is hidden beyond the later text's cells");
}

void TestPrinter::beginWhileOpenIsRefused()
{
    TPrinter &printer = *Printer();
    printer.setTitle(u"Norvale"_s);
    const QString job = captureOne([&] {
        printer.BeginDoc();
        printer.setFont(m_font);
        printer.textOut(0, 200, u"avant"_s);
        try {
            printer.BeginDoc();
            QFAIL("a second job began");
        } catch (const EPrinter &e) {
            QCOMPARE(e.Message(), u"Impression en cours"_s);
        }
        // The refusal must leave the first job open, and the text drawn next has to land on the
        // same page of that job.
        QVERIFY(printer.Printing());
        printer.textOut(0, 300, u"après"_s);
        printer.EndDoc();
    });
    QVERIFY(!job.isEmpty());
    QCOMPARE(pdfPageCount(job), 1);
    const QList<PdfWord> words = pdfWords(job);
    QCOMPARE(words.size(), 2);
    QCOMPARE(words.at(0).text, u"avant"_s);
    QCOMPARE(words.at(1).text, u"après"_s);
}

void TestPrinter::secondListingWhilePrintingIsRefused()
{
    // A click that waits in the event queue while the listing runs.
    bool ranDuringJob = false;
    QString refusal;
    // A zero timer fires only when events are processed. It can therefore run during the listing
    // only if printing itself processes events, which ranDuringJob then confirms.
    QTimer::singleShot(0, this, [&] {
        ranDuringJob = Printer()->Printing();
        try {
            printListingOn(*Printer(), m_banner, m_transparent, m_font, numberedNames(1), u"/autre"_s);
        } catch (const EPrinter &e) {
            refusal = e.Message();
        }
    });
    const int perPage = int(ListingLayout::namesPerPage(m_width, m_height));
    const QString job = captureListing(numberedNames(2 * perPage + 1), u"/premier"_s);
    QVERIFY(!job.isEmpty());
    QVERIFY(ranDuringJob);
    QCOMPARE(refusal, u"Impression en cours"_s);
    QCOMPARE(pdfPageCount(job), 3);
    const QList<PdfWord> words = pdfWords(job);
    QCOMPARE(std::count_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"/premier"_s; }), 3);
    // Three headers of four words plus the names of the first listing: a word from the refused
    // listing would make the count too high.
    QCOMPARE(words.size(), 3 * 4 + 2 * perPage + 1);
}

void TestPrinter::refusedWithoutJob_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::newRow("text") << Operation::TextOut;
    QTest::newRow("picture") << Operation::DrawImage;
    QTest::newRow("new page") << Operation::NewPage;
    QTest::newRow("end of job") << Operation::EndDoc;
}

void TestPrinter::refusedWithoutJob()
{
    QFETCH(Operation, operation);

    TPrinter &printer = *Printer();
    // The cases share one printer object, so a job left open by an earlier one would make the
    // refusals below meaningless.
    QVERIFY(!printer.Printing());
    try {
        switch (operation) {
        case Operation::TextOut:
            printer.textOut(0, 0, u"x"_s);
            break;
        case Operation::DrawImage:
            printer.drawImage(0, 0, m_banner, m_transparent);
            break;
        case Operation::NewPage:
            printer.NewPage();
            break;
        case Operation::EndDoc:
            printer.EndDoc();
            break;
        }
        QFAIL("the printer did not refuse");
    } catch (const EPrinter &e) {
        QCOMPARE(e.Message(), u"L'imprimante n'imprime pas pour l'instant"_s);
    }
    // A refused operation must not open a job as a side effect.
    QVERIFY(!printer.Printing());

    // The queue works in order: if the refused operation had made a job, it
    // would come before this one.
    const QString job = captureListing({}, u"/repere"_s);
    QVERIFY(!job.isEmpty());
    QCOMPARE(pdfWords(job).first().text, u"/repere"_s);
}

void TestPrinter::failureInListingEndsJob()
{
    const int perPage = int(ListingLayout::namesPerPage(m_width, m_height));
    // Counted from 0, so page one is full and three names stand on page two when the failure
    // strikes.
    const int failingName = perPage + 3;
    const QStringList names = numberedNames(2 * perPage);

    const QString job = captureOne([&] {
        // The failing canvas wraps the real one, so what is drawn before the failure reaches the
        // printer. Declared first, the real one is also destroyed last.
        PrinterCanvas printer(*Printer(), m_banner, m_transparent, m_font);
        FailingCanvas failing(printer, failingName);
        try {
            printListing(failing, names, u"/f"_s);
            QFAIL("the failure did not travel on");
        } catch (const EStringListError &e) {
            QCOMPARE(e.Message(), Messages::listIndexOutOfBounds(failingName));
        }
    });
    // The exception reaches the caller, and still the job must have been closed and handed over
    // with what was drawn so far.
    QVERIFY(!job.isEmpty());
    QVERIFY(!Printer()->Printing());
    QCOMPARE(pdfPageCount(job), 2);
    QStringList printed;
    for (const PdfWord &word : pdfWords(job)) {
        if (word.text.startsWith(u"file"_s))
            printed.append(word.text);
    }
    printed.sort();
    // The first failingName names, 0 to perPage + 2, and no others: the failing one was never
    // drawn.
    QCOMPARE(printed, names.mid(0, failingName));

    // An ordinary listing afterwards shows that the failure left the printer usable, with no pages
    // carried over into the new job.
    const QString next = captureListing(numberedNames(1), u"/suivant"_s);
    QVERIFY(!next.isEmpty());
    QCOMPARE(pdfPageCount(next), 1);
}

QTEST_MAIN(TestPrinter)
#include "tst_printer.moc"
