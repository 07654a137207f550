// SPDX-License-Identifier: MIT
// Printing on driverless (IPP Everywhere) printers, emulated by ippeveprinter
// behind a private CUPS daemon (tests/cups/ipp-printers.sh, which runs this
// program): a job carries exactly the options that lp gives a job on the same
// destination with the same lpoptions, reaches the printer, and a queue that
// refuses it is reported. The printer object keeps the printer it found until
// the program ends, so every case prints from a helper process of its own.
#include "tests/listing/CapturedJobs.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Job attributes as the daemon keeps them, name to "(type) = value".
using Attributes = QMap<QString, QString>;

// The job's own, which no option sets and which differ from job to job.
const QStringList OwnAttributes{u"job-state"_s, u"job-name"_s};

enum class Pause { Rejecting, Stopped };

// Runs a command-line tool of CUPS to its end: whether it succeeded.
bool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

Q_DECLARE_METATYPE(Pause)

class TestPrinterDriverless : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameOptionsAsLp_data();
    void sameOptionsAsLp();
    void queueThatWaitsOrRefuses_data();
    void queueThatWaitsOrRefuses();

private:
    // A client with a home and a system folder of its own, where lpoptions
    // keeps the user's and the system's choices.
    QProcessEnvironment clientEnvironment(const QTemporaryDir &home) const;
    // The newest job of the queue, 0 when it has none.
    int newestJob(const QString &queue) const;
    Attributes jobAttributes(int job) const;
    // Waits until the job has left the daemon's hands; its final state.
    QString finalState(int job) const;

    QString m_socket;
    QTemporaryDir m_work;
    QString m_testFile;
};

void TestPrinterDriverless::initTestCase()
{
    m_socket = qEnvironmentVariable("CUPS_SERVER");
    QVERIFY2(m_socket.endsWith(u"/cups.sock"_s), "run by tests/cups/ipp-printers.sh, which sets CUPS_SERVER");
    QVERIFY(m_work.isValid());
    m_testFile = m_work.filePath(u"job.test"_s);
    QFile test(m_testFile);
    QVERIFY(test.open(QIODevice::WriteOnly));
    test.write("{\n"
               "  NAME \"job\"\n"
               "  OPERATION Get-Job-Attributes\n"
               "  GROUP operation-attributes-tag\n"
               "  ATTR charset attributes-charset utf-8\n"
               "  ATTR naturalLanguage attributes-natural-language en\n"
               "  ATTR uri job-uri $uri\n"
               "  ATTR keyword requested-attributes job-template,job-state,job-name\n"
               "  STATUS successful-ok\n"
               "}\n");
}

QProcessEnvironment TestPrinterDriverless::clientEnvironment(const QTemporaryDir &home) const
{
    QProcessEnvironment environment = cupsClientEnvironment(m_socket, home.path());
    environment.insert(u"CUPS_SERVERROOT"_s, home.filePath(u"etc"_s));
    QDir().mkpath(home.filePath(u"etc"_s));
    return environment;
}

int TestPrinterDriverless::newestJob(const QString &queue) const
{
    static const QRegularExpression id(u"^\\S+-(\\d+)\\s"_s, QRegularExpression::MultilineOption);
    const QString jobs =
        QString::fromUtf8(toolOutput(u"lpstat"_s, {u"-h"_s, m_socket, u"-W"_s, u"all"_s, u"-o"_s, queue}));
    int newest = 0;
    for (const QRegularExpressionMatch &match : id.globalMatch(jobs))
        newest = qMax(newest, match.captured(1).toInt());
    return newest;
}

Attributes TestPrinterDriverless::jobAttributes(int job) const
{
    // The socket's path, encoded, stands as the host.
    const QString uri =
        u"ipp://"_s + QString::fromLatin1(QUrl::toPercentEncoding(m_socket)) + u"/jobs/"_s + QString::number(job);
    static const QRegularExpression line(u"^\\s+([a-z0-9-]+) (\\(.*\\) = .*)$"_s, QRegularExpression::MultilineOption);
    const QString answer = QString::fromUtf8(toolOutput(u"ipptool"_s, {u"-tv"_s, uri, m_testFile}));
    Attributes attributes;
    bool inResponse = false;
    for (const QString &text : answer.split(u'\n')) {
        // The request's attributes come first, then the answer's after its status.
        if (text.contains(u"status-code = "_s))
            inResponse = true;
        const QRegularExpressionMatch match = line.match(text);
        if (inResponse && match.hasMatch())
            attributes.insert(match.captured(1), match.captured(2));
    }
    return attributes;
}

QString TestPrinterDriverless::finalState(int job) const
{
    QString state;
    // A job that never ends returns the state it was left in, which the caller compares.
    (void)QTest::qWaitFor(
        [&] {
            state = jobAttributes(job).value(u"job-state"_s);
            return state.contains(u"completed"_s) || state.contains(u"aborted"_s) || state.contains(u"canceled"_s);
        },
        120000);
    return state;
}

void TestPrinterDriverless::sameOptionsAsLp_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QList<QStringList>>("userOptions"); // one lpoptions call each
    QTest::addColumn<QByteArray>("systemOptions"); // the system's lpoptions file
    // Whether the printer must print the job, or only fare with it as with
    // lp's. The queue that CUPS 2.4.2 makes for the inexact A4 printer asks
    // it for A4 as 210 x 297 mm, which it refuses ("Unsupported media-col"),
    // and CUPS cancels lp's job there as Norvale's; CUPS 2.4.10 prints both.
    QTest::addColumn<bool>("printed");

    const QList<QStringList> none;
    QTest::newRow("Letter raster, the queue's defaults") << u"letter-raster"_s << none << QByteArray() << true;
    QTest::newRow("Letter raster, two up, monochrome, two-sided")
        << u"letter-raster"_s
        << QList<QStringList>{{u"-p"_s, u"letter-raster"_s, u"-o"_s, u"number-up=2"_s, u"-o"_s,
                               u"print-color-mode=monochrome"_s, u"-o"_s, u"sides=two-sided-long-edge"_s}}
        << QByteArray() << true;
    QTest::newRow("A4 PDF, the queue's defaults") << u"a4-pdf"_s << none << QByteArray() << true;
    QTest::newRow("A4 PDF, the system's two-sided under the user's two up")
        << u"a4-pdf"_s << QList<QStringList>{{u"-p"_s, u"a4-pdf"_s, u"-o"_s, u"number-up=2"_s}}
        << QByteArray("Dest a4-pdf sides=two-sided-short-edge number-up=4 copies=2\n") << true;
    QTest::newRow("A4 PDF, the user's Letter, turned")
        << u"a4-pdf"_s
        << QList<QStringList>{{u"-p"_s, u"a4-pdf"_s, u"-o"_s, u"media=na_letter_8.5x11in"_s, u"-o"_s,
                               u"orientation-requested=4"_s}}
        << QByteArray() << true;
    QTest::newRow("A4 PDF, an instance of the user's")
        << u"a4-pdf/duo"_s
        << QList<QStringList>{{u"-p"_s, u"a4-pdf/duo"_s, u"-o"_s, u"sides=two-sided-long-edge"_s, u"-o"_s,
                               u"print-color-mode=monochrome"_s},
                              {u"-d"_s, u"a4-pdf/duo"_s}}
        << QByteArray() << true;
    QTest::newRow("inexact A4, the queue's defaults") << u"a4-inexact"_s << none << QByteArray() << false;
    QTest::newRow("inexact A4, two up") << u"a4-inexact"_s
                                        << QList<QStringList>{{u"-p"_s, u"a4-inexact"_s, u"-o"_s, u"number-up=2"_s}}
                                        << QByteArray() << false;
}

void TestPrinterDriverless::sameOptionsAsLp()
{
    QFETCH(QString, queue);
    QFETCH(QList<QStringList>, userOptions);
    QFETCH(QByteArray, systemOptions);
    QFETCH(bool, printed);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = clientEnvironment(home);
    if (!systemOptions.isEmpty()) {
        QFile file(home.filePath(u"etc/lpoptions"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(systemOptions);
    }
    for (const QStringList &arguments : userOptions)
        QVERIFY(runTool(u"lpoptions"_s, arguments, environment));
    // The destination comes from the lpoptions default or else PRINTER, as for lp.
    if (!queue.contains(u'/'))
        environment.insert(u"PRINTER"_s, queue);
    const QString base = queue.section(u'/', 0, 0);

    const int before = newestJob(base);
    {
        HelperProcess helper(QStringLiteral(PRINTER_HELPER), environment);
        QCOMPARE(helper.ask(u"print 3"_s), u"printed"_s);
    }
    const int norvale = newestJob(base);
    QVERIFY(norvale > before);

    QFile names(home.filePath(u"names.txt"_s));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("file0.txt\nfile1.txt\nfile2.txt\n");
    names.close();
    const QString lpAnswer = QString::fromUtf8(toolOutput(u"lp"_s, {names.fileName()}, environment));
    const int lp = newestJob(base);
    QVERIFY2(lp > norvale, qPrintable(lpAnswer));

    Attributes norvaleJob = jobAttributes(norvale);
    Attributes lpJob = jobAttributes(lp);
    QVERIFY(!norvaleJob.isEmpty());
    for (const QString &name : OwnAttributes) {
        norvaleJob.remove(name);
        lpJob.remove(name);
    }
    QCOMPARE(norvaleJob, lpJob);

    // Norvale's job fares as lp's.
    const QString norvaleEnd = finalState(norvale);
    QCOMPARE(norvaleEnd, finalState(lp));
    if (printed)
        QVERIFY2(norvaleEnd.contains(u"completed"_s), qPrintable(norvaleEnd));
}

void TestPrinterDriverless::queueThatWaitsOrRefuses_data()
{
    QTest::addColumn<Pause>("pause");
    QTest::addColumn<QString>("answer");

    QTest::newRow("accepting no jobs: refused")
        << Pause::Rejecting << u"failed: L'imprimante a4-pdf n'accepte pas de travaux pour l'instant"_s;
    QTest::newRow("paused: queued, printed once it goes on") << Pause::Stopped << u"printed"_s;
}

void TestPrinterDriverless::queueThatWaitsOrRefuses()
{
    QFETCH(Pause, pause);
    QFETCH(QString, answer);
    const QString queue = u"a4-pdf"_s;

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = clientEnvironment(home);
    environment.insert(u"PRINTER"_s, queue);
    const QString stop = pause == Pause::Rejecting ? u"cupsreject"_s : u"cupsdisable"_s;
    const QString go = pause == Pause::Rejecting ? u"cupsaccept"_s : u"cupsenable"_s;

    const int before = newestJob(queue);
    QVERIFY(runTool(stop, {u"-h"_s, m_socket, queue}, environment));
    QString printed;
    {
        HelperProcess helper(QStringLiteral(PRINTER_HELPER), environment);
        printed = helper.ask(u"print 3"_s);
    }
    const int after = newestJob(queue);
    QVERIFY(runTool(go, {u"-h"_s, m_socket, queue}, environment));
    QCOMPARE(printed, answer);
    if (pause == Pause::Rejecting) {
        QCOMPARE(after, before);
    } else {
        QVERIFY(after > before);
        QVERIFY2(finalState(after).contains(u"completed"_s), qPrintable(finalState(after)));
    }
}

QTEST_GUILESS_MAIN(TestPrinterDriverless)
#include "tst_printerdriverless.moc"
