// SPDX-License-Identifier: MIT
// How the printer object finds its printer, and how it fails when it finds
// none, cannot reach the printing system or cannot open a job. The printer
// object keeps the printer it found until the program ends, so each case
// prints from a helper process of its own, against a private CUPS daemon set
// up for that case.
#include "tests/listing/CapturedJobs.h"
#include "tests/listing/CupsFaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString NoPrinterAnswer = u"failed: Aucune imprimante par défaut sélectionnée"_s;
const QString UnreachableAnswer = u"failed: Le système d'impression ne répond pas : "_s;

// The printing system could not be reached, and the answer says why.
bool isUnreachable(const QString &answer)
{
    return answer.startsWith(UnreachableAnswer) && answer.size() > UnreachableAnswer.size();
}

class Helper : public HelperProcess
{
public:
    explicit Helper(const QProcessEnvironment &environment) : HelperProcess(QStringLiteral(PRINTER_HELPER), environment)
    { }
};

enum class Daemon { NeverStarted, Stopped };

} // namespace

Q_DECLARE_METATYPE(Daemon)
Q_DECLARE_METATYPE(FaultyCupsServer::Fault)

class TestPrinterFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noDefaultPrinter();
    void noDaemonIsUnreachable_data();
    void noDaemonIsUnreachable();
    void defaultNamesRemovedPrinter();
    void printerFoundLaterIsKept();
    void drawingSurfaceFailure();
    void serverGoneIsReported();
    void serverNeverAnswering();
    void serverStoppingDuringTheLookUp();
    void failedUploadIsCancelled_data();
    void failedUploadIsCancelled();
};

void TestPrinterFaults::noDefaultPrinter()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    QVERIFY(cups.start(false));
    const QProcessEnvironment environment = cupsClientEnvironment(cups.socket(), dir.path());

    Helper helper(environment);
    QCOMPARE(helper.ask(u"print 3"_s), NoPrinterAnswer);
    // Nothing was kept of the failed attempt: the next one looks again, and fails again.
    QCOMPARE(helper.ask(u"print 3"_s), NoPrinterAnswer);
    QCOMPARE(toolOutput(u"lpstat"_s, {u"-W"_s, u"all"_s, u"-o"_s}, environment), QByteArray());
}

void TestPrinterFaults::noDaemonIsUnreachable_data()
{
    QTest::addColumn<Daemon>("daemon");
    QTest::newRow("never started") << Daemon::NeverStarted;
    QTest::newRow("stopped before the first print") << Daemon::Stopped;
}

// Whether there is a default printer cannot be known: the box says that the
// printing system does not answer, not that there is no printer.
void TestPrinterFaults::noDaemonIsUnreachable()
{
    QFETCH(Daemon, daemon);

    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    if (daemon == Daemon::Stopped) {
        QVERIFY(cups.start(true));
        QVERIFY(cups.stop());
    }
    Helper helper(cupsClientEnvironment(cups.socket(), dir.path()));
    const QString answer = helper.ask(u"print 3"_s);
    QVERIFY2(isUnreachable(answer), qPrintable(answer));
    QVERIFY2(isUnreachable(helper.ask(u"page"_s)), "the page size needs the printing system too");
}

// The user's default names a printer that was removed since: the program
// does what the machine's lp does, which changed between CUPS releases.
void TestPrinterFaults::defaultNamesRemovedPrinter()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    QVERIFY(cups.start(true));
    QVERIFY(QDir(dir.path()).mkpath(u".cups"_s));
    QFile options(dir.filePath(u".cups/lpoptions"_s));
    QVERIFY(options.open(QIODevice::WriteOnly));
    QVERIFY(options.write("Default gone\n") > 0);
    options.close();
    const QProcessEnvironment environment = cupsClientEnvironment(cups.socket(), dir.path());

    Helper helper(environment);
    const QString answer = helper.ask(u"print 1"_s);
    const std::optional<QString> lpQueue = lpDestination(environment);
    QVERIFY2(lpQueue, "lp could not be asked where it prints");
    if (lpQueue->isNull()) {
        QCOMPARE(answer, NoPrinterAnswer);
        QCOMPARE(toolOutput(u"lpstat"_s, {u"-W"_s, u"all"_s, u"-o"_s}, environment), QByteArray());
    } else {
        QCOMPARE(answer, u"printed"_s);
        QVERIFY(waitForJobs(cups.jobsFolder(), 1));
    }
}

void TestPrinterFaults::printerFoundLaterIsKept()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    const QProcessEnvironment environment = cupsClientEnvironment(cups.socket(), dir.path());
    Helper helper(environment);

    const QString unreachable = helper.ask(u"print 1"_s);
    QVERIFY2(isUnreachable(unreachable), qPrintable(unreachable));
    QVERIFY(cups.start(true));
    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(waitForJobs(cups.jobsFolder(), 1));

    // Another queue becomes the default; the program goes on with the printer it found.
    const QString other = dir.filePath(u"other"_s);
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QProcess::execute(u"sh"_s,
                              {u"-c"_s,
                               u"CUPS_SERVER=\"$1\" lpadmin -p other -E -v \"capture:$2\" -m raw "
                               u"&& CUPS_SERVER=\"$1\" lpadmin -d other"_s,
                               u"sh"_s, cups.socket(), other})
            == 0);
    QCOMPARE(QString::fromUtf8(toolOutput(u"lpstat"_s, {u"-d"_s}, environment)).trimmed(),
             u"system default destination: other"_s);
    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(waitForJobs(cups.jobsFolder(), 2));
    QCOMPARE(capturedJobs(other), QStringList());
}

void TestPrinterFaults::drawingSurfaceFailure()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    QVERIFY(cups.start(true));
    // The printing system spools each job in a file of the temporary folder.
    const QString spool = dir.filePath(u"spool"_s);
    QVERIFY(QDir().mkpath(spool));
    QProcessEnvironment environment = cupsClientEnvironment(cups.socket(), dir.path());
    environment.insert(u"TMPDIR"_s, spool);
    Helper helper(environment);

    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(QDir(spool).removeRecursively());
    QCOMPARE(helper.ask(u"print 1"_s), u"failed: Imprimante sélectionnée incorrecte"_s);
    QVERIFY(QDir().mkpath(spool));
    // No job was left open: the next one begins, on the printer found at first.
    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(waitForJobs(cups.jobsFolder(), 2));
    QCOMPARE(capturedJobs(cups.jobsFolder()).size(), 2);
}

void TestPrinterFaults::serverGoneIsReported()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    QVERIFY(cups.start(true));
    Helper helper(cupsClientEnvironment(cups.socket(), dir.path()));
    QCOMPARE(helper.ask(u"print 1"_s), u"printed"_s);
    QVERIFY(waitForJobs(cups.jobsFolder(), 1));

    // The printer found stays, the server that would take its jobs is gone.
    QVERIFY(cups.stop());
    const QString answer = helper.ask(u"print 1"_s);
    QVERIFY2(isUnreachable(answer), qPrintable(answer));
}

// A server that takes the connection and never answers: the helper's answer
// comes within the bound of the printer object's own (30 s), well before the
// helper's 60 s of silence.
void TestPrinterFaults::serverNeverAnswering()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    const FaultyCupsServer server(dir.filePath(u"silent.sock"_s), FaultyCupsServer::Fault::NeverAnswers);
    QVERIFY(server.listening());
    Helper helper(cupsClientEnvironment(dir.filePath(u"silent.sock"_s), dir.path()));
    const QString answer = helper.ask(u"print 1"_s);
    QVERIFY2(isUnreachable(answer), qPrintable(answer));
    QVERIFY(server.connections() > 0);
}

// The server answers the first requests of the look-up and then no more:
// the look-up as a whole is given up within its bound, well before the
// helper's 60 s of silence, though libcups would wait a minute for each of
// Qt's requests.
void TestPrinterFaults::serverStoppingDuringTheLookUp()
{
    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    QVERIFY(cups.start(true));
    const QString faulty = dir.filePath(u"faulty.sock"_s);
    const FaultyCupsServer server(faulty, FaultyCupsServer::Fault::StopsAfterFirstConnection, cups.socket());
    QVERIFY(server.listening());
    Helper helper(cupsClientEnvironment(faulty, dir.path()));
    const QString answer = helper.ask(u"print 1"_s);
    QVERIFY2(isUnreachable(answer), qPrintable(answer));
    QVERIFY(server.faultsMade() > 0);
    QCOMPARE(capturedJobs(cups.jobsFolder()), QStringList());
}

void TestPrinterFaults::failedUploadIsCancelled_data()
{
    QTest::addColumn<FaultyCupsServer::Fault>("fault");
    QTest::addColumn<QString>("answer"); // how the helper's answer begins

    QTest::newRow("connection dropped during the upload") << FaultyCupsServer::Fault::DropsUpload << UnreachableAnswer;
    QTest::newRow("refused at the end of the document")
        << FaultyCupsServer::Fault::RefusesAtEnd
        << u"failed: L'imprimante capture a refusé le travail : "_s + FaultyCupsServer::RefusalReason;
}

// The job was created, its document did not get through: the box says so,
// and the job is cancelled in the printing system, not left waiting for a
// document that never comes.
void TestPrinterFaults::failedUploadIsCancelled()
{
    QFETCH(FaultyCupsServer::Fault, fault);
    QFETCH(QString, answer);

    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    QVERIFY(cups.start(true));
    const QString faulty = dir.filePath(u"faulty.sock"_s);
    const FaultyCupsServer server(faulty, fault, cups.socket());
    QVERIFY(server.listening());
    Helper helper(cupsClientEnvironment(faulty, dir.path()));

    // A listing whose document is well above the upload the server lets through.
    const QString got = helper.ask(u"print 5000"_s);
    QVERIFY2(got.startsWith(answer), qPrintable(got));
    QCOMPARE(server.faultsMade(), 1);
    const QProcessEnvironment daemon = cupsClientEnvironment(cups.socket(), dir.path());
    QCOMPARE(toolOutput(u"lpstat"_s, {u"-W"_s, u"not-completed"_s, u"-o"_s}, daemon), QByteArray());
    const QByteArray ended = toolOutput(u"lpstat"_s, {u"-W"_s, u"completed"_s, u"-o"_s}, daemon);
    QCOMPARE(ended.count('\n'), 1);
    QVERIFY2(ended.startsWith("capture-"), ended.constData());
    QCOMPARE(capturedJobs(cups.jobsFolder()), QStringList());
}

QTEST_GUILESS_MAIN(TestPrinterFaults)
#include "tst_printer_faults.moc"
