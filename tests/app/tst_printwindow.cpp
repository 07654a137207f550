// SPDX-License-Identifier: MIT
// "Imprimer" in the real window, printing to a private CUPS daemon on its US
// Letter queue (tests/cups/cups-harness.sh), which keeps each job as PDF.
#include "app/Unit1.h"
#include "browse/core/CurrentFolder.h"
#include "listing/core/ListingLayout.h"
#include "platform/core/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Worker.h"
#include "tests/listing/CapturedJobs.h"
#include "tests/listing/CupsFaults.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The window in a folder of its own that holds the given files.
class PrintWindow
{
public:
    // Creates the files and makes their folder current before the window is built, so that the
    // window opens on them. clickPrintsOneJob() counts on this: it finds exactly its three names
    // in the list.
    explicit PrintWindow(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile file(m_dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(file.fileName()));
        }
        QDir::setCurrent(m_dir.path());
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
    }

    // False if the window does not become active before Qt's timeout; each test checks this before
    // it clicks.
    bool ready() { return QTest::qWaitForWindowActive(m_form.get()); }
    TForm1 &form() { return *m_form; }
    // QTest delivers the press and release directly, so the call comes back only when the click
    // has been handled, nested event loops included.
    void clickPrint() { QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton); }

private:
    // Declared before m_form: members are destroyed in reverse order, so the window goes before
    // the folder it shows.
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
};

// Zero-padding to four digits makes alphabetical order the numeric order: names.at(41) is
// name0041.txt and also the 42nd entry of a sorted list. That holds up to 10000 names.
QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << u"name%1.txt"_s.arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

// Pages count from 1. The words keep the order in which pdfWords() gave them, which checkListing()
// relies on.
QStringList wordsOnPage(const QList<PdfWord> &words, int page)
{
    QStringList texts;
    for (const PdfWord &word : words) {
        if (word.page == page)
            texts << word.text;
    }
    return texts;
}

} // namespace

class TestPrintWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void clickPrintsOneJob();
    void twoClicksPrintTwoJobs();
    void clickWhilePrintingIsRefused();
    void refusingQueueGivesTheBox();
    void letterPageLayout();
    void undecodableNamesPrintedWithReplacement();
    void unansweringPrintingSystemGivesTheBox_data();
    void unansweringPrintingSystemGivesTheBox();
    void escapeGivesTheLookUpUp();

private:
    // The jobs that came in after before, once count of them are there.
    QStringList newJobs(qsizetype before, qsizetype count);
    // A failed check returns from this helper only; the calling test goes on, already marked as
    // failed.
    void checkListing(const QString &job, TForm1 &form);

    // Optional so that it can be built in initTestCase(), once the environment is set, rather than
    // together with the test object.
    std::optional<WindowFixture> m_fixture;
    QTemporaryDir m_home;
    QString m_jobs;
};

void TestPrintWindow::initTestCase()
{
    const QString socket = qEnvironmentVariable("CUPS_SERVER");
    QVERIFY2(socket.endsWith(u"/cups.sock"_s), "CUPS_SERVER must name the socket of the test daemon");
    useCupsClientEnvironment(socket, m_home.path());
    qputenv("PRINTER", "letter");
    // Swaps the socket's file name for the queue's folder and keeps the slash: /tmp/x/cups.sock
    // gives /tmp/x/queues/letter.
    m_jobs = socket.chopped(u"cups.sock"_s.size()) + u"queues/letter"_s;

    m_fixture.emplace();
}

void TestPrintWindow::cleanupTestCase()
{
    m_fixture.reset();
}

// Gives an empty list if the jobs do not come in time, and more than count if extra ones are
// already there. Callers compare the size, which catches both.
QStringList TestPrintWindow::newJobs(qsizetype before, qsizetype count)
{
    if (!waitForJobs(m_jobs, before + count))
        return {};
    return capturedJobs(m_jobs).mid(before);
}

// One complete listing of the window's file list under its folder text.
void TestPrintWindow::checkListing(const QString &job, TForm1 &form)
{
    QCOMPARE(jobTitle(job), u"Norvale"_s);
    const QStringList names = form.FileListBox1->Items().toStringList();
    // The expected count comes from the program's own layout code, so it only shows that job and
    // layout agree. Fixed page counts are checked in clickPrintsOneJob() and letterPageLayout().
    const int pages = int(ListingLayout::pageCount(names.size(), Printer()->PageWidth(), Printer()->PageHeight()));
    QCOMPARE(pdfPageCount(job), pages);
    const QList<PdfWord> words = pdfWords(job);
    QStringList printedNames;
    for (int page = 1; page <= pages; ++page) {
        const QStringList texts = wordsOnPage(words, page);
        QVERIFY2(texts.contains(form.Label2->Caption()), qPrintable(texts.join(u' ')));
        QVERIFY2(texts.join(u' ').contains(u"Page : %1"_s.arg(page)), qPrintable(texts.join(u' ')));
        for (const QString &text : texts) {
            if (names.contains(text))
                printedNames << text;
        }
    }
    // Compares order as well as content, over all pages together: a name that is lost, printed
    // twice or moved across a page break fails here. Headings drop out because they are not in the
    // list.
    QCOMPARE(printedNames, names);
}

void TestPrintWindow::clickPrintsOneJob()
{
    PrintWindow window({u"alpha.txt"_s, u"beta.exe"_s, u"gamma.doc"_s});
    QVERIFY(window.ready());
    const qsizetype before = capturedJobs(m_jobs).size();
    const int boxes = MessageBox::shownCount();

    window.clickPrint();
    const QStringList jobs = newJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    checkListing(jobs.first(), window.form());
    QCOMPARE(pdfPageCount(jobs.first()), 1);
    QCOMPARE(MessageBox::shownCount(), boxes);
    // Nothing in the window changed.
    QCOMPARE(window.form().FileListBox1->Items().toStringList(),
             (QStringList{u"alpha.txt"_s, u"beta.exe"_s, u"gamma.doc"_s}));
}

void TestPrintWindow::twoClicksPrintTwoJobs()
{
    PrintWindow window({u"alpha.txt"_s, u"beta.exe"_s});
    QVERIFY(window.ready());
    const qsizetype before = capturedJobs(m_jobs).size();

    window.clickPrint();
    // The first click has been fully handled by now, so this one meets no open job and is not
    // refused.
    window.clickPrint();
    const QStringList jobs = newJobs(before, 2);
    QCOMPARE(jobs.size(), 2);
    for (const QString &job : jobs)
        checkListing(job, window.form());
    QCOMPARE(capturedJobs(m_jobs).size(), before + 2);
}

void TestPrintWindow::clickWhilePrintingIsRefused()
{
    PrintWindow window(numberedNames(400));
    QVERIFY(window.ready());
    TForm1 *form = &window.form();
    QVERIFY2(ListingLayout::pageCount(400, Printer()->PageWidth(), Printer()->PageHeight()) > 2,
             "the listing should need several pages");
    const qsizetype before = capturedJobs(m_jobs).size();
    const int boxes = MessageBox::shownCount();

    // The refusal's box stays up until the first listing's job has reached
    // the printing system, or for 30 s.
    m_fixture->showBoxes();
    bool boxShown = false;
    bool jobCameWhileBoxUp = false;
    QTimer closer;
    QElapsedTimer boxUp;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!boxShown)
            boxUp.start();
        boxShown = true;
        jobCameWhileBoxUp = capturedJobs(m_jobs).size() > before;
        if (jobCameWhileBoxUp || boxUp.hasExpired(30000))
            box->done(QMessageBox::Ok);
    });
    closer.start(20);

    // A second click once the first listing's job is open: the look-up of
    // its destination before, a wait, refuses the mouse; the listing lets
    // waiting events run while its job is open, and so meets the click.
    bool clicked = false;
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (clicked || !Printer()->Printing() || worker::running() > 0)
            return;
        clicked = true;
        const QPoint centre = form->BitBtn1->rect().center();
        const QPoint global = form->BitBtn1->mapToGlobal(centre);
        QCoreApplication::postEvent(
            form->BitBtn1,
            new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            form->BitBtn1,
            new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    clicker.start(1);
    window.clickPrint();
    clicker.stop();
    closer.stop();
    m_fixture->answerBoxes();

    QVERIFY(clicked);
    QVERIFY(boxShown);
    QVERIFY2(jobCameWhileBoxUp, "the first listing waited for the box");
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    QCOMPARE(MessageBox::lastText(), u"Impression en cours."_s);
    QCOMPARE(MessageBox::lastTitle(), u"Norvale"_s);
    QVERIFY(!Printer()->Printing());
    const QStringList jobs = newJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    checkListing(jobs.first(), *form);
    QCOMPARE(capturedJobs(m_jobs).size(), before + 1);
}

void TestPrintWindow::refusingQueueGivesTheBox()
{
    PrintWindow window({u"alpha.txt"_s});
    QVERIFY(window.ready());
    const qsizetype before = capturedJobs(m_jobs).size();
    const int boxes = MessageBox::shownCount();

    QCOMPARE(QProcess::execute(u"cupsreject"_s, {u"letter"_s}), 0);
    window.clickPrint();
    // Reopens the queue before the checks on the box, so that a failure there does not leave it
    // closed for the tests that follow.
    QCOMPARE(QProcess::execute(u"cupsaccept"_s, {u"letter"_s}), 0);
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    QCOMPARE(MessageBox::lastText(), u"L'imprimante letter n'accepte pas de travaux pour l'instant."_s);
    QVERIFY(!Printer()->Printing());

    // The next click prints.
    window.clickPrint();
    const QStringList jobs = newJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    checkListing(jobs.first(), window.form());
    QCOMPARE(capturedJobs(m_jobs).size(), before + 1);
}

void TestPrintWindow::letterPageLayout()
{
    // US Letter with a printable area of 8 x 11 inches, 75 pixels from the
    // paper's left edge: 41 names a column, two columns, 82 names a page.
    const QPoint printableCorner(75, 0);
    // One name more than a page holds, so that the last one falls on page 2.
    const QStringList names = numberedNames(83);
    PrintWindow window(names);
    QVERIFY(window.ready());
    // 8 inches at 300 pixels an inch; the height is 11 x 300 = 3300.
    QCOMPARE(Printer()->PageWidth(), 2400);
    QCOMPARE(Printer()->PageHeight(), 3300);
    const qsizetype before = capturedJobs(m_jobs).size();

    window.clickPrint();
    const QStringList jobs = newJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    const QString job = jobs.first();
    QCOMPARE(pdfPageSize(job), QSizeF(612, 792));
    // The queue's own paper, which the job leaves to the printer, as lp's would.
    QCOMPARE(jobOption(job, u"media"_s), QString());
    QCOMPARE(pdfPageCount(job), 2);
    checkListing(job, window.form());

    struct Expected
    {
        int index;
        int page;
        QPoint at;
    };
    // Rows run from 200 to 3200 in 40 steps of 75 pixels, which makes 41 a column. Index 40 ends
    // the first column, 41 starts the second at x = 1000, 81 ends it, and 82 starts page 2.
    const QList<Expected> expected{
        {0, 1, {0, 200}}, {40, 1, {0, 3200}}, {41, 1, {1000, 200}}, {81, 1, {1000, 3200}}, {82, 2, {0, 200}}};
    const QList<PdfWord> words = pdfWords(job);
    for (const Expected &e : expected) {
        const auto word =
            std::find_if(words.begin(), words.end(), [&](const PdfWord &w) { return w.text == names.at(e.index); });
        QVERIFY(word != words.end());
        QCOMPARE(word->page, e.page);
        // PDF points become printer pixels, counted from the printable corner. A word 18 points
        // from the left and 48 from the top is at 75,200 on the paper, hence at 0,200 here.
        const QPointF at = word->box.topLeft() * TPrinter::Resolution / 72.0 - QPointF(printableCorner);
        QVERIFY2(qAbs(at.x() - e.at.x()) <= 2 && qAbs(at.y() - e.at.y()) <= 2,
                 qPrintable(u"%1 at %2,%3"_s.arg(word->text).arg(at.x()).arg(at.y())));
    }
}

// Names whose bytes are not UTF-8 ("f\xe8", "f\xe9") are printed, each on
// its own line, with U+FFFD for such a byte; the folder text likewise.
void TestPrintWindow::undecodableNamesPrintedWithReplacement()
{
    PrintWindow window({u"plain.txt"_s});
    QVERIFY(window.ready());
    // Back to raw bytes, because the names below are made with system calls that take bytes as
    // they are.
    const QByteArray folder = encodeFileName(window.form().FileListBox1->Directory());
    QCOMPARE(::mkdir((folder + "/\xe9t\xe9").constData(), 0755), 0);
    // creat() gives -1 on failure and close(-1) fails too, so one comparison covers both calls.
    for (const char *name : {"/\xe9t\xe9/f\xe8", "/\xe9t\xe9/f\xe9"})
        QCOMPARE(::close(::creat((folder + name).constData(), 0644)), 0);
    const QString latin1Folder = decodeFileName(folder + "/\xe9t\xe9");
    window.form().DirectoryListBox1->showDirectory(enterFolder(latin1Folder));
    QCOMPARE(window.form().FileListBox1->Items().size(), 2);
    const qsizetype before = capturedJobs(m_jobs).size();

    window.clickPrint();
    const QStringList jobs = newJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    const QStringList texts = wordsOnPage(pdfWords(jobs.first()), 1);
    // Both names look the same once printed, so they are counted. checkListing() would not do
    // here, since it looks for the list's own strings.
    QCOMPARE(texts.count(u"f\uFFFD"_s), 2);
    QVERIFY2(texts.contains(visibleText(window.form().Label2->Caption())), qPrintable(texts.join(u' ')));
    QVERIFY(visibleText(window.form().Label2->Caption()).endsWith(u"/\uFFFDt\uFFFD"_s));
    // Steps out of the temporary folder before parts of it are removed.
    QDir::setCurrent(u"/"_s);
    // Removed by the same bytes they were created with, files first because rmdir() needs an empty
    // folder.
    QCOMPARE(::unlink((folder + "/\xe9t\xe9/f\xe8").constData()), 0);
    QCOMPARE(::unlink((folder + "/\xe9t\xe9/f\xe9").constData()), 0);
    QCOMPARE(::rmdir((folder + "/\xe9t\xe9").constData()), 0);
}

namespace {

enum class Unanswering { SocketNeverAnswers, DaemonStopped };

// The printing system, for the look-ups made while it lives, is a socket
// that takes every connection and never answers, or a daemon's socket that
// is gone with the daemon.
class UnansweringPrintingSystem
{
public:
    explicit UnansweringPrintingSystem(Unanswering how = Unanswering::SocketNeverAnswers)
        : m_daemon(qgetenv("CUPS_SERVER")), m_socket(m_dir.filePath(u"cups.sock"_s))
    {
        if (how == Unanswering::SocketNeverAnswers)
            m_server.emplace(m_socket, FaultyCupsServer::Fault::NeverAnswers);
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
    }
    ~UnansweringPrintingSystem() { qputenv("CUPS_SERVER", m_daemon); }
    UnansweringPrintingSystem(const UnansweringPrintingSystem &) = delete;
    UnansweringPrintingSystem &operator=(const UnansweringPrintingSystem &) = delete;

    bool ready() const { return m_dir.isValid() && (!m_server || m_server->listening()); }

private:
    CupsTemporaryDir m_dir;
    QByteArray m_daemon;
    QString m_socket;
    std::optional<FaultyCupsServer> m_server;
};

} // namespace

Q_DECLARE_METATYPE(Unanswering)

void TestPrintWindow::unansweringPrintingSystemGivesTheBox_data()
{
    QTest::addColumn<Unanswering>("how");
    QTest::addColumn<bool>("waits"); // long enough for the busy pointer

    QTest::newRow("socket that never answers") << Unanswering::SocketNeverAnswers << true;
    QTest::newRow("daemon stopped") << Unanswering::DaemonStopped << false;
}

// The click waits for the printing system with the window answering, then
// says that it does not answer, not that there is no printer.
void TestPrintWindow::unansweringPrintingSystemGivesTheBox()
{
    QFETCH(Unanswering, how);
    QFETCH(bool, waits);

    PrintWindow window({u"alpha.txt"_s});
    QVERIFY(window.ready());
    // The printer is known: libcups's look-up of a named queue is the one
    // that tried again on its own default connection.
    QCOMPARE(Printer()->PageWidth(), 2400);
    const int boxes = MessageBox::shownCount();
    bool answered = false;
    {
        const UnansweringPrintingSystem unanswering(how);
        QVERIFY(unanswering.ready());
        const worker::BusyHook probe([&] { answered = true; });
        window.clickPrint();
    }
    if (waits)
        QVERIFY2(answered, "the window's thread did not answer while the printing system was asked");
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    QVERIFY2(MessageBox::lastText().startsWith(u"Le système d'impression ne répond pas : "_s),
             qPrintable(MessageBox::lastText()));
    QVERIFY(!Printer()->Printing());
}

// Escape gives the look-up up at once: nothing is printed, and the next click prints.
void TestPrintWindow::escapeGivesTheLookUpUp()
{
    PrintWindow window({u"alpha.txt"_s});
    QVERIFY(window.ready());
    const qsizetype before = capturedJobs(m_jobs).size();
    const int boxes = MessageBox::shownCount();
    {
        const UnansweringPrintingSystem unanswering;
        QVERIFY(unanswering.ready());
        const worker::BusyHook escape([&] { QTest::keyClick(&window.form(), Qt::Key_Escape); });
        window.clickPrint();
        QCOMPARE(MessageBox::shownCount(), boxes + 1);
        QCOMPARE(MessageBox::lastText(), u"Opération abandonnée."_s);
        QVERIFY(!Printer()->Printing());
    }
    QCOMPARE(capturedJobs(m_jobs).size(), before);

    window.clickPrint();
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    const QStringList jobs = newJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    checkListing(jobs.first(), window.form());
}

QTEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
