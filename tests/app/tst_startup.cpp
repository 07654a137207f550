// SPDX-License-Identifier: MIT
// Start-up and shutdown of the whole program, watched from outside: the exit
// code after a normal close, after a window that cannot be built and without
// a display; what the user's language, Qt's options and a missing session bus
// change (nothing); the save dialog and what it leaves behind (nothing).

#include "tests/support/DeepTree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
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
    QString errors;
};

// The environment of a run, in the given locale.
using Environment = QList<QPair<QString, QString>>;

Environment inLocale(const QString &locale)
{
    return {{u"LANG"_s, locale}, {u"LC_ALL"_s, locale}};
}

QRect rectFrom(const QString &text)
{
    static const QRegularExpression form(u"^(-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The real layout as JSON, for variants that cannot be built.
QJsonObject realLayout()
{
    const QString path = qEnvironmentVariable("NORVALE_SOURCE_DIR") + u"/app/Unit1.json"_s;
    return QJsonDocument::fromJson(contentOf(path)).object();
}

QJsonArray::iterator componentNamed(QJsonArray &components, const QString &name)
{
    for (auto it = components.begin(); it != components.end(); ++it) {
        if ((*it).toObject().value(u"name"_s).toString() == name)
            return it;
    }
    return components.end();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QTemporaryDir cache;
    QTemporaryDir current;
    QTemporaryDir scratch;

    // Runs the helper in an empty current folder and home of its own, on Qt's
    // offscreen platform unless the environment says otherwise; an empty
    // value removes a variable. With a launcher, the helper runs under it.
    // With startFolder, it starts in the folder of that descriptor instead,
    // which no path need reach.
    Run start(const QStringList &arguments, const Environment &changes = {}, const QStringList &launcher = {},
              int startFolder = -1)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
        env.insert(u"XDG_CACHE_HOME"_s, cache.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, cache.path());
        env.remove(u"LANGUAGE"_s);
        for (const auto &[name, value] : changes) {
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
        const int back = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (startFolder >= 0)
            ::fchdir(startFolder);
        else
            process.setWorkingDirectory(current.path());
        QStringList command = launcher;
        command << QStringLiteral(NORVALE_STARTUP_HELPER) << arguments;
        process.start(command.takeFirst(), command);
        ::fchdir(back);
        ::close(back);
        Run run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            qWarning().noquote() << process.readAllStandardError();
            return run;
        }
        run.exitCode = process.exitCode();
        run.errors = QString::fromUtf8(process.readAllStandardError());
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

    // Variants of the real layout that the loader must refuse, in scratch.
    void writeBrokenLayouts()
    {
        const QJsonObject real = realLayout();
        QVERIFY(!real.isEmpty());
        const auto write = [this](const QString &name, const QByteArray &content) {
            QFile file(scratch.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        write(u"array.json"_s, QJsonDocument(QJsonArray{real}).toJson());
        write(u"empty.json"_s, "{}");

        QJsonObject missing = real;
        QJsonArray components = missing.value(u"components"_s).toArray();
        components.erase(componentNamed(components, u"Memo1"_s));
        missing.insert(u"components"_s, components);
        write(u"missing.json"_s, QJsonDocument(missing).toJson());

        // The font dialog as a save dialog: a class the field cannot hold.
        QJsonObject misfit = real;
        components = misfit.value(u"components"_s).toArray();
        *componentNamed(components, u"FontDialog1"_s) =
            QJsonObject{{u"name"_s, u"FontDialog1"_s}, {u"class"_s, u"TSaveDialog"_s}, {u"settings"_s, QJsonArray()}};
        misfit.insert(u"components"_s, components);
        write(u"misfit.json"_s, QJsonDocument(misfit).toJson());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QVERIFY(cache.isValid());
        QVERIFY(current.isValid());
        QVERIFY(scratch.isValid());
        QVERIFY(QFile::setPermissions(cache.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeBrokenLayouts();
    }

    void closingTheWindowEndsWithCodeZero()
    {
        const Run run = start({u"show"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.report.value(u"title"_s), u"Norvale"_s);
        QCOMPARE(run.report.value(u"application"_s), u"Norvale"_s);
        QCOMPARE(run.report.value(u"icon"_s), u"set"_s);
        // Every size the package installs, so that no desktop enlarges a small one.
        const QStringList iconSizes = run.report.value(u"iconSizes"_s).split(u' ');
        for (const int size : {NORVALE_ICON_SIZES})
            QVERIFY2(iconSizes.contains(u"%1x%1"_s.arg(size)), qPrintable(run.report.value(u"iconSizes"_s)));
        QCOMPARE(run.report.value(u"position"_s), u"192,110"_s);
        QCOMPARE(run.report.value(u"client"_s), u"632x453"_s);
        QCOMPARE(run.report.value(u"state"_s), u"normal"_s);
        QCOMPARE(run.report.value(u"focus"_s), u"DriveComboBox1"_s);
        // Alt with a letter that no control claims types nothing.
        QCOMPARE(run.report.value(u"maskAfterAltLetters"_s), u"*.*"_s);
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
        QTest::newRow("not an object") << scratch.filePath(u"array.json"_s) << u"n'est pas un objet"_s;
        QTest::newRow("empty object") << scratch.filePath(u"empty.json"_s) << u"composant manquant DriveComboBox1"_s;
        QTest::newRow("component missing") << scratch.filePath(u"missing.json"_s) << u"composant manquant Memo1"_s;
        QTest::newRow("class that does not fit its field")
            << scratch.filePath(u"misfit.json"_s) << u"TSaveDialog ne convient pas au composant FontDialog1"_s;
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

    // The program has no options; Qt's own would turn, rename, move or
    // restyle the window.
    void qtOptionsChangeNothing()
    {
        const Run plain = start({u"show"_s});
        const Run withOptions = start({u"show"_s, u"-reverse"_s, u"-qwindowtitle"_s, u"Autre"_s, u"-geometry"_s,
                                       u"300x200+5+5"_s, u"-style"_s, u"windows"_s});
        QCOMPARE(plain.exitCode, 0);
        QCOMPARE(withOptions.exitCode, 0);
        QCOMPARE(plain.report.value(u"direction"_s), u"ltr ltr"_s);
        for (const QString &key : {u"title"_s, u"position"_s, u"client"_s, u"style"_s, u"direction"_s})
            QCOMPARE(withOptions.report.value(key), plain.report.value(key));
        QVERIFY(leftNothingBehind());
    }

    // The window is the same picture under a right-to-left language, whose
    // Qt translation is loaded, and with Qt's -reverse.
    void windowIsTheSameInEveryLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("Hebrew") << u"he_IL.UTF-8"_s << QStringList();
        QTest::newRow("Arabic") << u"ar_EG.UTF-8"_s << QStringList();
        QTest::newRow("Persian") << u"fa_IR.UTF-8"_s << QStringList();
        QTest::newRow("-reverse") << u"C.UTF-8"_s << QStringList{u"-reverse"_s};
    }

    void windowIsTheSameInEveryLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, options);
        const QString reference = scratch.filePath(u"reference.png"_s);
        const QString picture = scratch.filePath(u"window.png"_s);
        const Run plain = start({u"shot"_s, reference}, inLocale(u"C.UTF-8"_s));
        const Run run = start(QStringList{u"shot"_s, picture} + options, inLocale(locale));
        QCOMPARE(plain.exitCode, 0);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(plain.report.value(u"saved"_s), u"yes"_s);
        QCOMPARE(run.report.value(u"saved"_s), u"yes"_s);
        QCOMPARE(run.report.value(u"direction"_s), u"ltr ltr"_s);
        QVERIFY2(contentOf(picture) == contentOf(reference), "the window differs from the one under C.UTF-8");
        QVERIFY(leftNothingBehind());
    }

    // Where Qt cannot open a display: one line on standard error, code 1.
    void noDisplay_data()
    {
        QTest::addColumn<Environment>("environment");
        QTest::newRow("no display named")
            << Environment{{u"QT_QPA_PLATFORM"_s, u"xcb"_s}, {u"DISPLAY"_s, {}}, {u"WAYLAND_DISPLAY"_s, {}}};
        QTest::newRow("a display nobody serves")
            << Environment{{u"QT_QPA_PLATFORM"_s, u"xcb"_s}, {u"DISPLAY"_s, u":4093"_s}, {u"WAYLAND_DISPLAY"_s, {}}};
    }

    void noDisplay()
    {
        QFETCH(Environment, environment);
        const Run run = start({u"show"_s}, environment);
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.errors.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith(u"norvale_startup_helper: aucun affichage utilisable"_s),
                 qPrintable(run.errors));
        QVERIFY(run.report.isEmpty());
        QVERIFY(leftNothingBehind());
    }

    // The save dialog shows its one file type by its text, stands on the
    // window's screen, centred, a third of the free height from the top, and
    // reads in the direction of the user's language; cancelling it and then
    // saving write the listing only.
    void saveDialog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("direction");
        QTest::newRow("C") << u"C.UTF-8"_s << u"ltr"_s;
        QTest::newRow("Hebrew") << u"he_IL.UTF-8"_s << u"rtl"_s;
    }

    void saveDialog()
    {
        QFETCH(QString, locale);
        QFETCH(QString, direction);
        const QString target = scratch.filePath(u"liste.txt"_s);
        QFile::remove(target);
        const Run run = start({u"save"_s, target}, inLocale(locale));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.report.value(u"dialogTypes"_s), u"Fichiers texte (*.txt)"_s);
        QCOMPARE(run.report.value(u"dialogDirection"_s), direction);
        const QRect frame = rectFrom(run.report.value(u"dialogFrame"_s));
        const QRect screen = rectFrom(run.report.value(u"dialogScreen"_s));
        QVERIFY2(frame.isValid() && screen.isValid(), qPrintable(run.report.value(u"dialogFrame"_s)));
        QVERIFY(frame.height() < screen.height());
        QCOMPARE(frame.x(), screen.x() + (screen.width() - frame.width()) / 2);
        QCOMPARE(frame.y(), screen.y() + (screen.height() - frame.height()) / 3);
        QVERIFY(contentOf(target).startsWith("Liste des fichiers du r\xe9pertoire "));
        // No history of the dialog, no settings: the home folder stays empty.
        QVERIFY(leftNothingBehind());
    }

    // With no session bus, start-up on a real display starts none: libdbus
    // would launch one that outlives the program and writes ~/.dbus.
    void noSessionBusLaunched()
    {
        if (QStandardPaths::findExecutable(u"xvfb-run"_s).isEmpty()
            || QStandardPaths::findExecutable(u"dbus-launch"_s).isEmpty())
            QSKIP("needs xvfb-run and dbus-launch (dbus-x11)");
        const Run run = start({u"show"_s},
                              {{u"QT_QPA_PLATFORM"_s, u"xcb"_s},
                               {u"DBUS_SESSION_BUS_ADDRESS"_s, {}},
                               {u"DISPLAY"_s, {}},
                               {u"WAYLAND_DISPLAY"_s, {}}},
                              {u"xvfb-run"_s, u"-a"_s, u"-s"_s, u"-screen 0 1024x768x24"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.report.value(u"title"_s), u"Norvale"_s);
        const QStringList left = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(leftNothingBehind(), qPrintable(left.join(u' ')));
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
        const Run run = start({u"broken"_s, u":/app/Unit1.json"_s}, {}, {}, folder);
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

    // Started in a folder removed since: the window cannot show it, so the
    // box and code 1 before any window shows.
    void aRemovedStartFolderEndsWithCodeOne()
    {
        QTemporaryDir trees;
        QVERIFY(trees.isValid());
        const QByteArray path = QFile::encodeName(trees.filePath(u"parti"_s));
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
        const int folder = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        QCOMPARE(::rmdir(path.constData()), 0);
        const Run run = start({u"broken"_s, u":/app/Unit1.json"_s}, {}, {}, folder);
        ::close(folder);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.report.value(u"boxes"_s), u"1"_s);
        QCOMPARE(run.report.value(u"boxText"_s), u"Fichier introuvable."_s);
        QVERIFY(!run.report.contains(u"title"_s));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
