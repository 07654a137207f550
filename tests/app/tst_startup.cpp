// Start-up and shutdown of the whole program, watched from outside: the exit
// code after a normal close and after a window that cannot be built.

#include "DeepTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QHash<QString, QString> report;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QTemporaryDir cache;
    QTemporaryDir current;

    // Runs the helper in an empty current folder and home of its own, or
    // in the folder of the descriptor startFolder, which no path need reach.
    Run start(const QStringList &arguments, int startFolder = -1)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
        env.insert(u"XDG_CACHE_HOME"_s, cache.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, cache.path());
        process.setProcessEnvironment(env);
        const int back = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (startFolder >= 0)
            ::fchdir(startFolder);
        else
            process.setWorkingDirectory(current.path());
        process.start(QStringLiteral(NORVALE_STARTUP_HELPER), arguments);
        ::fchdir(back);
        ::close(back);
        Run run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            qWarning().noquote() << process.readAllStandardError();
            return run;
        }
        run.exitCode = process.exitCode();
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                run.report.insert(line.left(eq), line.mid(eq + 1));
        }
        return run;
    }

    bool leftNothingBehind() const
    {
        const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        return QDir(home.path()).entryList(filters).isEmpty() && QDir(current.path()).entryList(filters).isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QVERIFY(cache.isValid());
        QVERIFY(current.isValid());
        QVERIFY(QFile::setPermissions(cache.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void closingTheWindowEndsWithCodeZero()
    {
        const Run run = start({u"show"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.report.value(u"title"_s), u"Norvale"_s);
        QCOMPARE(run.report.value(u"application"_s), u"Norvale"_s);
        QCOMPARE(run.report.value(u"icon"_s), u"set"_s);
        QCOMPARE(run.report.value(u"position"_s), u"192,110"_s);
        QCOMPARE(run.report.value(u"client"_s), u"632x453"_s);
        QCOMPARE(run.report.value(u"state"_s), u"normal"_s);
        QCOMPARE(run.report.value(u"focus"_s), u"DriveComboBox1"_s);
        QVERIFY(!run.report.contains(u"boxes"_s));
        // No settings of its own, nothing written on the way out.
        QVERIFY(leftNothingBehind());
    }

    void aWindowThatCannotBeBuiltEndsWithCodeOne_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown class") << u":/broken/unknown-class.json"_s << u"TBoutonInconnu"_s;
        QTest::newRow("unknown handler") << u":/broken/unknown-handler.json"_s << u"Edit1Disparu"_s;
        QTest::newRow("missing layout") << u":/broken/absent.json"_s << u":/broken/absent.json"_s;
    }

    void aWindowThatCannotBeBuiltEndsWithCodeOne()
    {
        QFETCH(QString, layout);
        QFETCH(QString, named);
        const Run run = start({u"broken"_s, layout});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.report.value(u"boxes"_s), u"1"_s);
        QCOMPARE(run.report.value(u"boxTitle"_s), u"Norvale"_s);
        const QString text = run.report.value(u"boxText"_s);
        QVERIFY2(text.contains(named), qPrintable(text));
        QVERIFY2(text.endsWith(u'.'), qPrintable(text));
        // The message loop never ran: no window was reported.
        QVERIFY(!run.report.contains(u"title"_s));
        QVERIFY(leftNothingBehind());
    }

    // Started in a folder deeper than the system's path limit: the window
    // cannot show it, so the box and code 1. Started in a folder whose name
    // is not UTF-8: the window opens there.
    void startFolders_data()
    {
        QTest::addColumn<bool>("overTheLimit");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("over the path limit") << true << 1;
        QTest::newRow("a name that is not UTF-8") << false << 0;
    }

    void startFolders()
    {
        QFETCH(bool, overTheLimit);
        QFETCH(int, exitCode);
        QTemporaryDir trees;
        QVERIFY(trees.isValid());
        const QByteArray base = QFile::encodeName(trees.path());
        const int folder = overTheLimit ? makeDeepTree(base, PATH_MAX, QByteArray(200, 'd'))
                                        : makeDeepTree(base, 1, QByteArray("\xe9t\xe9"));
        QVERIFY(folder >= 0);
        const Run run = start({u"broken"_s, u":/app/Unit1.json"_s}, folder);
        ::close(folder);
        QVERIFY(removeTree(base));
        QCOMPARE(run.exitCode, exitCode);
        if (overTheLimit) {
            QCOMPARE(run.report.value(u"boxes"_s), u"1"_s);
            QCOMPARE(run.report.value(u"boxText"_s), u"Nom de fichier incorrect."_s);
            QVERIFY(!run.report.contains(u"title"_s));
        } else {
            QCOMPARE(run.report.value(u"boxes"_s), u"0"_s);
            QCOMPARE(run.report.value(u"title"_s), u"Norvale"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
