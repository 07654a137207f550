// SPDX-License-Identifier: MIT
// How the printer object finds its printer, and how it fails when it finds
// none or cannot open a job. The printer object keeps the printer it found
// until the program ends, so each case prints from a helper process of its
// own, against a private CUPS daemon set up for that case.
#include "tests/listing/CapturedJobs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString NoPrinterAnswer = u"failed: Aucune imprimante par défaut sélectionnée"_s;

class Helper : public HelperProcess
{
public:
    explicit Helper(const QProcessEnvironment &environment) : HelperProcess(QStringLiteral(PRINTER_HELPER), environment)
    { }
};

enum class SetUp { NoDaemon, DaemonWithoutQueue };

} // namespace

Q_DECLARE_METATYPE(SetUp)

class TestPrinterFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noDefaultPrinter_data();
    void noDefaultPrinter();
    void defaultNamesRemovedPrinter();
    void printerFoundLaterIsKept();
    void drawingSurfaceFailure();
    void serverGoneIsReported();
};

void TestPrinterFaults::noDefaultPrinter_data()
{
    QTest::addColumn<SetUp>("setUp");
    QTest::newRow("no daemon") << SetUp::NoDaemon;
    QTest::newRow("daemon without a queue") << SetUp::DaemonWithoutQueue;
}

void TestPrinterFaults::noDefaultPrinter()
{
    QFETCH(SetUp, setUp);

    CupsTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrivateCups cups(dir.filePath(u"cups"_s));
    if (setUp == SetUp::DaemonWithoutQueue)
        QVERIFY(cups.start(false));
    const QProcessEnvironment environment = cupsClientEnvironment(cups.socket(), dir.path());

    Helper helper(environment);
    QCOMPARE(helper.ask(u"print 3"_s), NoPrinterAnswer);
    // Nothing was kept of the failed attempt: the next one looks again, and fails again.
    QCOMPARE(helper.ask(u"print 3"_s), NoPrinterAnswer);
    if (setUp != SetUp::NoDaemon)
        QCOMPARE(toolOutput(u"lpstat"_s, {u"-W"_s, u"all"_s, u"-o"_s}, environment), QByteArray());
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

    QCOMPARE(helper.ask(u"print 1"_s), NoPrinterAnswer);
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
    QVERIFY2(answer.startsWith(u"failed: Le système d'impression ne répond pas : "_s), qPrintable(answer));
    QVERIFY(answer.size() > u"failed: Le système d'impression ne répond pas : "_s.size());
}

QTEST_GUILESS_MAIN(TestPrinterFaults)
#include "tst_printer_faults.moc"
