// SPDX-License-Identifier: MIT
// Printing on queues described by a PPD, as ordinary printers are: each has a
// paper, a printable area and a default of its own (tests/cups/cups-harness.sh
// sets them up on the test daemon, and the rows below expect its values). The
// printer object keeps the printer it found until the program ends, so every
// case prints from a helper process of its own; it asks for that printer's
// paper again at each job.
#include "listing/core/ListingLayout.h"
#include "tests/listing/CapturedJobs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int Dpi = 300;
// Words may sit this many device pixels away from where the layout puts them.
constexpr double Tolerance = 2.0;
const QString FolderText = u"/helper"_s;

QStringList helperNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(u"file%1.txt"_s.arg(i));
    return names;
}

bool runLpoptions(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess lpoptions;
    lpoptions.setProcessEnvironment(environment);
    lpoptions.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lpoptions.setStandardOutputFile(QProcess::nullDevice());
    lpoptions.start(u"lpoptions"_s, arguments);
    return lpoptions.waitForFinished(30000) && lpoptions.exitStatus() == QProcess::NormalExit
        && lpoptions.exitCode() == 0;
}

struct Placed
{
    PdfWord word;
    QPointF at; // in device pixels from the top-left corner of the printable area
};

} // namespace

class TestPrinterQueues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void queuePage_data();
    void queuePage();
    void defaultDestination_data();
    void defaultDestination();
    void pageChangedBetweenJobs_data();
    void pageChangedBetweenJobs();

private:
    // A client of the test daemon with a home of its own, where lpoptions
    // keeps the user's choices, and none of the machine's lpoptions.
    QProcessEnvironment clientEnvironment(const QTemporaryDir &home) const;
    QString jobsOf(const QString &queue) const;

    QString m_socket;
};

void TestPrinterQueues::initTestCase()
{
    m_socket = qEnvironmentVariable("CUPS_SERVER");
    QVERIFY2(m_socket.endsWith(u"/cups.sock"_s), "CUPS_SERVER must name the socket of the test daemon");
}

QProcessEnvironment TestPrinterQueues::clientEnvironment(const QTemporaryDir &home) const
{
    QProcessEnvironment environment = cupsClientEnvironment(m_socket, home.path());
    environment.insert(u"CUPS_SERVERROOT"_s, home.filePath(u"etc"_s));
    QDir().mkpath(home.filePath(u"etc"_s));
    return environment;
}

QString TestPrinterQueues::jobsOf(const QString &queue) const
{
    const QString daemon = m_socket.chopped(u"cups.sock"_s.size());
    return queue == u"capture"_s ? daemon + u"jobs"_s : daemon + u"queues/"_s + queue;
}

void TestPrinterQueues::queuePage_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QSizeF>("paper"); // in points, as the job's page
    QTest::addColumn<QRect>("printable"); // in device pixels from the page's top-left corner
    QTest::addColumn<int>("nameCount");

    // 8 x 11 inches printable: 41 names a column, two columns; the 83rd name begins page 2.
    QTest::newRow("US Letter") << u"letter"_s << QSizeF(612, 792) << QRect(75, 0, 2400, 3300) << 83;
    QTest::newRow("A5: one column of 28") << u"a5"_s << QSizeF(420, 595) << QRect(75, 75, 1600, 2325) << 29;
    // Narrower than 1000 pixels: one name a page, and the page number left of the folder text.
    QTest::newRow("narrow 3 x 10 in roll") << u"roll"_s << QSizeF(216, 720) << QRect(25, 50, 850, 2900) << 3;
    // Lower than 350 pixels: one name in each of its two columns.
    QTest::newRow("page 300 pixels high") << u"label"_s << QSizeF(504, 72) << QRect(50, 0, 2000, 300) << 5;
    QTest::newRow("no A4 offered: Legal") << u"noa4"_s << QSizeF(612, 1008) << QRect(75, 150, 2400, 3900) << 10;
    QTest::newRow("grey only, A4") << u"grey"_s << QSizeF(595, 842) << QRect(54, 54, 2375, 3400) << 10;
    // The page turned a quarter on US Letter: the paper's side margins become the page's top and bottom.
    QTest::newRow("landscape by default") << u"landscape"_s << QSizeF(792, 612) << QRect(0, 75, 3300, 2400) << 88;
}

void TestPrinterQueues::queuePage()
{
    QFETCH(QString, queue);
    QFETCH(QSizeF, paper);
    QFETCH(QRect, printable);
    QFETCH(int, nameCount);
    const int width = printable.width();
    const int height = printable.height();

    QTemporaryDir home;
    QProcessEnvironment environment = clientEnvironment(home);
    environment.insert(u"PRINTER"_s, queue);
    const QString jobs = jobsOf(queue);
    const qsizetype before = capturedJobs(jobs).size();
    HelperProcess helper(QStringLiteral(PRINTER_HELPER), environment);
    QCOMPARE(helper.ask(u"page"_s), u"%1 %2"_s.arg(width).arg(height));
    QCOMPARE(helper.ask(u"print %1"_s.arg(nameCount)), u"printed"_s);
    QVERIFY(waitForJobs(jobs, before + 1));
    const QString job = capturedJobs(jobs).at(before);

    // The queue's own paper; the job carries the options that lp gives a job there.
    const QSizeF page = pdfPageSize(job);
    QVERIFY2(qAbs(page.width() - paper.width()) < 1 && qAbs(page.height() - paper.height()) < 1,
             qPrintable(u"page of %1 x %2 points"_s.arg(page.width()).arg(page.height())));
    QFile lpFile(home.filePath(u"names.txt"_s));
    QVERIFY(lpFile.open(QIODevice::WriteOnly));
    lpFile.write("file0.txt\n");
    lpFile.close();
    QVERIFY(!toolOutput(u"lp"_s, {lpFile.fileName()}, environment).isEmpty());
    QVERIFY(waitForJobs(jobs, before + 2));
    QCOMPARE(jobSettings(job), jobSettings(capturedJobs(jobs).at(before + 1)));
    QCOMPARE(jobTitle(job), u"Norvale"_s);
    const int pages = pdfPageCount(job);
    QCOMPARE(pages, int(ListingLayout::pageCount(nameCount, width, height)));

    QList<Placed> names;
    for (int pageNumber = 1; pageNumber <= pages; ++pageNumber) {
        QList<Placed> header;
        for (const PdfWord &word : pdfWords(job)) {
            if (word.page != pageNumber)
                continue;
            const Placed placed{word, word.box.topLeft() * Dpi / 72.0 - QPointF(printable.topLeft())};
            (placed.at.y() < ListingLayout::FirstLineY / 2 ? header : names).append(placed);
        }
        std::sort(header.begin(), header.end(), [](const Placed &a, const Placed &b) { return a.at.x() < b.at.x(); });
        QStringList headerTexts;
        for (const Placed &placed : std::as_const(header))
            headerTexts.append(placed.word.text);
        const QString number = QString::number(pageNumber);
        // On a page narrower than 1300 pixels the page number stands left of the folder text.
        const QStringList expected = width - ListingLayout::PageNumberOffset < ListingLayout::FolderTextX
            ? QStringList{u"Page"_s, u":"_s, number, FolderText}
            : QStringList{FolderText, u"Page"_s, u":"_s, number};
        QCOMPARE(headerTexts, expected);
        for (const Placed &placed : std::as_const(header)) {
            if (placed.word.text == FolderText)
                QVERIFY(qAbs(placed.at.x() - ListingLayout::FolderTextX) <= Tolerance);
            if (placed.word.text == u"Page"_s)
                QVERIFY2(qAbs(placed.at.x() - (width - ListingLayout::PageNumberOffset)) <= Tolerance,
                         qPrintable(u"page number at x %1"_s.arg(placed.at.x())));
            QVERIFY(qAbs(placed.at.y()) <= Tolerance);
        }
    }

    // The folder text in red, also for a grey-only printer, which greys it itself.
    constexpr int renderDpi = 75;
    const QImage rendered = renderPage(job, 1, renderDpi);
    int red = 0;
    for (int y = printable.top(); y < printable.top() + 60; y += 4) {
        for (int x = printable.left() + ListingLayout::FolderTextX; x < printable.right(); x += 4) {
            const QRgb pixel = rendered.pixel(x * renderDpi / Dpi, y * renderDpi / Dpi);
            red += qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
        }
    }
    QVERIFY2(red > 0, "no red in the folder text");

    // Every name once, in order: page by page, column by column, line by line.
    std::sort(names.begin(), names.end(), [](const Placed &a, const Placed &b) {
        return std::tuple(a.word.page, a.at.x(), a.at.y()) < std::tuple(b.word.page, b.at.x(), b.at.y());
    });
    QStringList printed;
    for (const Placed &placed : std::as_const(names))
        printed.append(placed.word.text);
    QCOMPARE(printed, helperNames(nameCount));
    for (int i = 0; i < nameCount; ++i) {
        const ListingLayout::Placement at = ListingLayout::placement(i, width, height);
        const Placed &placed = names.at(i);
        QVERIFY2(placed.word.page == at.page && qAbs(placed.at.x() - at.x) <= Tolerance
                     && qAbs(placed.at.y() - at.y) <= Tolerance,
                 qPrintable(u"%1 on page %2 at %3,%4 instead of page %5 at %6,%7"_s.arg(placed.word.text)
                                .arg(placed.word.page)
                                .arg(placed.at.x(), 0, 'f', 1)
                                .arg(placed.at.y(), 0, 'f', 1)
                                .arg(at.page)
                                .arg(at.x)
                                .arg(at.y)));
    }
}

void TestPrinterQueues::defaultDestination_data()
{
    QTest::addColumn<QString>("lpdest");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QList<QStringList>>("lpoptions"); // the user's choices, one lpoptions call each
    QTest::addColumn<QString>("queue"); // null: the one lp prints on, none when lp refuses
    QTest::addColumn<QString>("page");

    const QList<QStringList> none;
    const QStringList lpoptionsNoa4{u"-d"_s, u"noa4"_s};
    QTest::newRow("the server's default") << QString() << QString() << none << u"capture"_s << QString();
    QTest::newRow("PRINTER") << QString() << u"letter"_s << none << u"letter"_s << u"2400 3300"_s;
    QTest::newRow("LPDEST before PRINTER") << u"a5"_s << u"letter"_s << none << u"a5"_s << u"1600 2325"_s;
    QTest::newRow("lpoptions -d") << QString() << QString() << QList<QStringList>{lpoptionsNoa4} << u"noa4"_s
                                  << u"2400 3900"_s;
    QTest::newRow("PRINTER before lpoptions -d")
        << QString() << u"a5"_s << QList<QStringList>{lpoptionsNoa4} << u"a5"_s << u"1600 2325"_s;
    // An instance of a queue with options of its own: the page turned on the queue's paper.
    QTest::newRow("lpoptions -d of an instance, turned")
        << QString() << QString()
        << QList<QStringList>{QStringList{u"-p"_s, u"letter/turned"_s, u"-o"_s, u"orientation-requested=4"_s},
                              QStringList{u"-d"_s, u"letter/turned"_s}}
        << u"letter"_s << u"3300 2400"_s;
    // The user's default paper for the queue, with that paper's printable area.
    QTest::newRow("lpoptions media of the queue")
        << QString() << u"letter"_s << QList<QStringList>{QStringList{u"-p"_s, u"letter"_s, u"-o"_s, u"media=A4"_s}}
        << u"letter"_s << u"2375 3400"_s;
    QTest::newRow("LPDEST naming no queue") << u"gone"_s << u"letter"_s << none << QString() << QString();
}

void TestPrinterQueues::defaultDestination()
{
    QFETCH(QString, lpdest);
    QFETCH(QString, printer);
    QFETCH(QList<QStringList>, lpoptions);
    QFETCH(QString, queue);
    QFETCH(QString, page);

    QTemporaryDir home;
    QProcessEnvironment environment = clientEnvironment(home);
    for (const QStringList &arguments : lpoptions)
        QVERIFY(runLpoptions(arguments, environment));
    if (!lpdest.isNull())
        environment.insert(u"LPDEST"_s, lpdest);
    if (!printer.isNull())
        environment.insert(u"PRINTER"_s, printer);

    if (queue.isNull()) {
        const std::optional<QString> lpQueue = lpDestination(environment);
        QVERIFY2(lpQueue, "lp could not be asked where it prints");
        queue = *lpQueue;
    }
    const QStringList queues{u"capture"_s, u"letter"_s, u"a5"_s, u"noa4"_s};
    QHash<QString, qsizetype> before;
    for (const QString &name : queues)
        before.insert(name, capturedJobs(jobsOf(name)).size());
    HelperProcess helper(QStringLiteral(PRINTER_HELPER), environment);
    if (queue.isNull()) {
        QCOMPARE(helper.ask(u"print 1"_s), u"failed: Aucune imprimante par défaut sélectionnée"_s);
    } else {
        if (!page.isNull())
            QCOMPARE(helper.ask(u"page"_s), page);
        QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
        QVERIFY(waitForJobs(jobsOf(queue), before.value(queue) + 1));
    }
    for (const QString &name : queues) {
        if (name != queue)
            QCOMPARE(capturedJobs(jobsOf(name)).size(), before.value(name));
    }
}

void TestPrinterQueues::pageChangedBetweenJobs_data()
{
    QTest::addColumn<QStringList>("change"); // the user's lpoptions call while the program runs
    QTest::addColumn<QString>("page");
    QTest::addColumn<QSizeF>("paper"); // in points, as the second job's page
    QTest::addColumn<QString>("media"); // as the second job asks for it, null for the queue's own

    QTest::newRow("paper A4 chosen") << QStringList{u"-p"_s, u"letter"_s, u"-o"_s, u"media=A4"_s} << u"2375 3400"_s
                                     << QSizeF(595, 842) << u"A4"_s;
    QTest::newRow("page turned") << QStringList{u"-p"_s, u"letter"_s, u"-o"_s, u"orientation-requested=4"_s}
                                 << u"3300 2400"_s << QSizeF(792, 612) << QString();
}

// The user changes the paper between two prints: the second job is laid out
// for the new one, and asks for it.
void TestPrinterQueues::pageChangedBetweenJobs()
{
    QFETCH(QStringList, change);
    QFETCH(QString, page);
    QFETCH(QSizeF, paper);
    QFETCH(QString, media);

    QTemporaryDir home;
    QProcessEnvironment environment = clientEnvironment(home);
    environment.insert(u"PRINTER"_s, u"letter"_s);
    const QString jobs = jobsOf(u"letter"_s);
    const qsizetype before = capturedJobs(jobs).size();
    HelperProcess helper(QStringLiteral(PRINTER_HELPER), environment);
    QCOMPARE(helper.ask(u"page"_s), u"2400 3300"_s);
    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(waitForJobs(jobs, before + 1));

    QVERIFY(runLpoptions(change, environment));
    QCOMPARE(helper.ask(u"page"_s), page);
    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(waitForJobs(jobs, before + 2));
    const QStringList printed = capturedJobs(jobs).mid(before);
    QCOMPARE(pdfPageSize(printed.at(0)), QSizeF(612, 792));
    QCOMPARE(pdfPageSize(printed.at(1)), paper);
    QCOMPARE(jobOption(printed.at(1), u"media"_s), media);
}

QTEST_GUILESS_MAIN(TestPrinterQueues)
#include "tst_printerqueues.moc"
