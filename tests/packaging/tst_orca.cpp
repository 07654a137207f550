// SPDX-License-Identifier: MIT
// The window as a blind user meets it: Orca, the screen reader of GNOME and
// most Linux desktops, reads the real program in French, with speech off and
// every utterance written to its log, on a private X display, session bus and
// accessibility bus. A table of steps gives the keys typed and what Orca must
// say after them, and what it must not (another control than the one named).
// The folders are on the test's FUSE file system, so that a step can hold a
// folder read: Orca still hears keys meanwhile, the window says it is busy,
// and the keys typed are applied after the read. The focus marks and the
// selected rows are then measured from the window's own pixels.

#include "browse/core/NameOrder.h"
#include "browse/core/Volumes.h"
#include "platform/core/FileNames.h"
#include "tests/support/BlockingFs.h"
#include "tests/support/PrivateMounts.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Before QApplication starts its threads: the RAM disk that a step mounts
// stays the test's and the program's, which inherits the namespace.
[[maybe_unused]] const bool OwnMountTable = enterPrivateMountNamespace();

constexpr int StartTimeoutMs = 60000;
// What Orca logs once it listens: Orca 43 (Debian 12), then Orca 48 (Debian 13).
const QStringList StartedMarks{u"Startup complete"_s, u"Starting Atspi main event loop"_s};
// Orca has said all it will about a key once its log stays quiet this long.
constexpr int QuietMs = 1500;
constexpr int SpeechTimeoutMs = 20000;

// The relative luminance and contrast ratio of WCAG 2.1.
double luminance(QColor color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where the window's layout puts the controls, at 96 dpi.
const QRect DriveList(8, 8, 145, 19);
const QRect FolderList(8, 32, 145, 281);
// The ring around the focused control and the window's ground beyond it.
constexpr int RingReach = 3;
constexpr int GroundReach = 5;

// The colour of the selected row in a list: the colour, other than the
// list's own ground, that fills most of a line of it; and the colour drawn
// on it with the highest contrast, in a few pixels at least (the text).
struct SelectedRow
{
    QColor background;
    QColor text;
};

std::optional<SelectedRow> selectedRow(const QImage &window, QRect list)
{
    const QRect inside = list.adjusted(3, 3, -3, -3);
    QHash<QRgb, int> all;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++all[window.pixel(x, y)];
    const QRgb ground = std::max_element(all.cbegin(), all.cend()).key();
    std::optional<QRgb> background;
    QHash<QRgb, int> drawn;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QHash<QRgb, int> line;
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++line[window.pixel(x, y)];
        const auto most = std::max_element(line.cbegin(), line.cend());
        if (most.key() == ground || most.value() <= inside.width() / 2)
            continue;
        background = most.key();
        for (auto it = line.cbegin(); it != line.cend(); ++it)
            drawn[it.key()] += it.value();
    }
    if (!background)
        return std::nullopt;
    QColor text = QColor(*background);
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
        if (it.value() >= 3 && contrast(QColor(it.key()), QColor(*background)) > contrast(text, QColor(*background)))
            text = QColor(it.key());
    return SelectedRow{QColor(*background), text};
}

// The folder as the program shows and speaks it.
QString shown(const QString &path)
{
    return visibleText(displayName(path));
}

} // namespace

class TestOrca : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    BlockingFs m_fs;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QProcess *m_program = nullptr;
    QString m_display;
    QString m_bus;
    QString m_log;
    qint64 m_logRead = 0;
    QString m_heldPath;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void focusMarkFromTheFirstFrame();
    void steps_data();
    void steps();
    void mountChangeIsNotSpoken();
    void selectedRows();
    void everyControlShowsItsFocus_data();
    void everyControlShowsItsFocus();

private:
    QProcessEnvironment environment() const;
    QProcess *start(const QString &program, const QStringList &arguments, const QString &folder = {});
    bool startDisplay();
    bool startBus();
    // Empty once Orca has started, else why it has not.
    QString startOrca();
    bool waitForLog(const QString &text, int timeoutMs);
    bool waitForLog(const QStringList &texts, int timeoutMs);
    void typeKeys(const QStringList &keys);
    QString spokenSinceMark(const QStringList &awaited = {});
    void markLog();
    std::optional<bool> windowBusy();
    QImage windowPixels();
    void checkRing(const QImage &window, QRect control);
};

QProcessEnvironment TestOrca::environment() const
{
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    env.insert(u"HOME"_s, m_scratch.filePath(u"home"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, m_scratch.filePath(u"runtime"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, m_scratch.filePath(u"home/.config"_s));
    env.insert(u"GSETTINGS_BACKEND"_s, u"keyfile"_s);
    // GIO's own local files only: newer at-spi2-core's bus launcher would
    // have gvfsd started, whose FUSE folder in the runtime folder outlives the
    // bus and keeps the scratch folder from going.
    env.insert(u"GIO_USE_VFS"_s, u"local"_s);
    env.insert(u"LOCPATH"_s, m_scratch.filePath(u"locale"_s));
    env.insert(u"LANG"_s, u"fr_FR.UTF-8"_s);
    env.insert(u"LC_ALL"_s, u"fr_FR.UTF-8"_s);
    env.insert(u"LANGUAGE"_s, u"fr"_s);
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    if (!m_display.isEmpty())
        env.insert(u"DISPLAY"_s, m_display);
    if (!m_bus.isEmpty())
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus);
    return env;
}

QProcess *TestOrca::start(const QString &program, const QStringList &arguments, const QString &folder)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // The program reads its window out to Orca from the first frame on.
    env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    process->start(program, arguments);
    if (!process->waitForStarted())
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool TestOrca::startDisplay()
{
    // Xvfb picks a free display and writes its number on standard output.
    QProcess *xvfb = start(u"Xvfb"_s,
                           {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-dpi"_s, u"96"_s,
                            u"-nolisten"_s, u"tcp"_s});
    if (!xvfb)
        return false;
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (!number.contains('\n') && clock.elapsed() < StartTimeoutMs) {
        if (!xvfb->waitForReadyRead(1000) && xvfb->state() != QProcess::Running)
            return false;
        number += xvfb->readAllStandardOutput();
    }
    m_display = u":"_s + QString::fromLatin1(number.trimmed());
    return number.contains('\n');
}

bool TestOrca::startBus()
{
    QProcess *bus = start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    if (!bus)
        return false;
    QByteArray address;
    QElapsedTimer clock;
    clock.start();
    while (!address.contains('\n') && clock.elapsed() < StartTimeoutMs) {
        if (!bus->waitForReadyRead(1000) && bus->state() != QProcess::Running)
            return false;
        address += bus->readAllStandardOutput();
    }
    m_bus = QString::fromUtf8(address.trimmed());
    return !m_bus.isEmpty();
}

QString TestOrca::startOrca()
{
    // Orca's launcher refuses to start beside another process named orca:
    // its copy here runs under a name of its own. Orca 43 and 48 also write
    // their log fully buffered, which the copy makes line by line, and read
    // their settings from a file; Orca 51 reads GSettings, here from a keyfile.
    QFile launcher(u"/usr/bin/orca"_s);
    if (!launcher.open(QIODevice::ReadOnly))
        return launcher.errorString();
    QByteArray script = launcher.readAll();
    const QByteArray buffered = "open(args.debug_file, 'w')";
    const bool settingsFile = script.contains(buffered);
    const QList<std::pair<QByteArray, QByteArray>> names{
        {"setProcessName('orca')", "setProcessName('norvale-orca')"},
        {"set_process_name(\"orca\")", "set_process_name(\"norvale-orca\")"},
    };
    const auto named =
        std::find_if(names.cbegin(), names.cend(), [&script](const auto &name) { return script.contains(name.first); });
    if (named == names.cend() || (!settingsFile && !script.contains("buffering=1")))
        return u"Orca's launcher no longer opens its log or names its process as this test expects"_s;
    script.replace(named->first, named->second);
    script.replace(buffered, "open(args.debug_file, 'w', buffering=1)");
    QFile copy(m_scratch.filePath(u"orca"_s));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(script) != script.size())
        return copy.errorString();
    copy.close();
    // Speech and braille off: Orca still logs every utterance.
    QDir(m_scratch.path()).mkpath(u"orca-settings"_s);
    QFile settings(m_scratch.filePath(u"orca-settings/user-settings.conf"_s));
    if (!settings.open(QIODevice::WriteOnly))
        return settings.errorString();
    settings.write(R"({"general": {"enableSpeech": false, "enableBraille": false, "profile": ["Default", "default"]},
 "profiles": {"default": {"profile": ["Default", "default"], "enableSpeech": false, "enableBraille": false,
   "pronunciations": {}, "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}})");
    settings.close();
    QDir(m_scratch.path()).mkpath(u"home/.config/glib-2.0/settings"_s);
    QFile keyfile(m_scratch.filePath(u"home/.config/glib-2.0/settings/keyfile"_s));
    if (!keyfile.open(QIODevice::WriteOnly))
        return keyfile.errorString();
    keyfile.write("[org/gnome/orca/default/speech]\nenable=false\n\n[org/gnome/orca/default/braille]\nenabled=false\n");
    keyfile.close();
    m_log = m_scratch.filePath(u"orca.log"_s);
    QStringList arguments{copy.fileName(), u"--debug-file="_s + m_log};
    if (settingsFile)
        arguments << u"-u"_s << m_scratch.filePath(u"orca-settings"_s);
    if (!start(u"/usr/bin/python3"_s, arguments))
        return u"Orca could not be run"_s;
    if (!waitForLog(StartedMarks, StartTimeoutMs))
        return u"Orca did not finish starting"_s;
    return {};
}

bool TestOrca::waitForLog(const QString &text, int timeoutMs)
{
    return waitForLog(QStringList{text}, timeoutMs);
}

bool TestOrca::waitForLog(const QStringList &texts, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QFile log(m_log);
        const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        if (std::any_of(texts.begin(), texts.end(), [&logged](const QString &text) { return logged.contains(text); }))
            return true;
        QTest::qWait(200);
    }
    return false;
}

void TestOrca::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    for (const char *tool : {"Xvfb", "dbus-daemon", "openbox", "xdotool", "localedef", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(u"%1 is not installed"_s.arg(QString::fromLatin1(tool))));
    }
    if (!QFile::exists(u"/usr/bin/orca"_s) || !QFile::exists(u"/usr/libexec/at-spi-bus-launcher"_s))
        QSKIP("orca or at-spi2-core is not installed");
    if (!BlockingFs::deviceAvailable())
        QSKIP("this machine has no FUSE");

    QDir scratch(m_scratch.path());
    QVERIFY(scratch.mkpath(u"home/.config"_s) && scratch.mkpath(u"locale"_s) && scratch.mkpath(u"runtime"_s));
    QVERIFY(QFile::setPermissions(m_scratch.filePath(u"runtime"_s),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Orca's texts follow the French locale, which this machine need not
    // have generated: the test makes its own.
    QProcess localedef;
    localedef.start(u"localedef"_s,
                    {u"-i"_s, u"fr_FR"_s, u"-f"_s, u"UTF-8"_s, m_scratch.filePath(u"locale/fr_FR.UTF-8"_s)});
    QVERIFY(localedef.waitForFinished(StartTimeoutMs));
    QVERIFY2(QFile::exists(m_scratch.filePath(u"locale/fr_FR.UTF-8/LC_CTYPE"_s)),
             localedef.readAllStandardError().constData());

    QVERIFY2(m_fs.mount(
                 {u"docs/alpha/gamma/"_s, u"docs/beta/"_s, u"docs/un.txt"_s, u"docs/deux.txt"_s, u"docs/trois.exe"_s}),
             qPrintable(m_fs.errorString()));
    QVERIFY2(startDisplay(), "Xvfb did not start");
    QVERIFY2(startBus(), "the session bus did not start");
    QVERIFY(start(u"/usr/libexec/at-spi-bus-launcher"_s, {u"--launch-immediately"_s}));
    QVERIFY(start(u"openbox"_s, {}));
    const QString orca = startOrca();
    QVERIFY2(orca.isEmpty(), qPrintable(orca));

    markLog();
    m_program = start(QString::fromUtf8(NORVALE_PROGRAM), {}, m_fs.path(u"docs"_s));
    QVERIFY(m_program);
}

void TestOrca::cleanupTestCase()
{
    if (!m_heldPath.isEmpty())
        (void)m_fs.release(m_heldPath);
    // The program first, the display last.
    std::reverse(m_processes.begin(), m_processes.end());
    for (const auto &process : m_processes) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    m_processes.clear();
    m_fs.abort();
}

void TestOrca::markLog()
{
    m_logRead = QFileInfo(m_log).size();
}

QString TestOrca::spokenSinceMark(const QStringList &awaited)
{
    // Waits for Orca to have said something, all that is awaited if it
    // comes in time, and to have fallen quiet.
    static const QRegularExpression utterance(u"SPEECH OUTPUT: '(.*)'"_s);
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer quiet;
    quiet.start();
    qint64 size = m_logRead;
    QStringList said;
    while (clock.elapsed() < SpeechTimeoutMs) {
        QTest::qWait(100);
        const qint64 now = QFileInfo(m_log).size();
        if (now != size) {
            size = now;
            quiet.restart();
            continue;
        }
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(m_logRead))
            break;
        said.clear();
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = utterance.match(line);
            if (match.hasMatch())
                said << match.captured(1);
        }
        const QString joined = said.join(u" | "_s);
        const bool complete = std::all_of(awaited.cbegin(), awaited.cend(),
                                          [&joined](const QString &text) { return joined.contains(text); });
        if (!said.isEmpty() && complete && quiet.elapsed() >= QuietMs)
            break;
    }
    m_logRead = size;
    return said.join(u" | "_s);
}

void TestOrca::typeKeys(const QStringList &keys)
{
    for (const QString &key : keys) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(u"xdotool"_s, {u"key"_s, key});
        QVERIFY(xdotool.waitForFinished(StartTimeoutMs));
        QCOMPARE(xdotool.exitCode(), 0);
        QTest::qWait(250);
    }
}

std::optional<bool> TestOrca::windowBusy()
{
    // Read as a screen reader reads it, through the accessibility bus.
    QProcess python;
    python.setProcessEnvironment(environment());
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, uR"(
import pyatspi
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "norvale":
        for window in app:
            if window.name == "Norvale":
                print("busy" if window.getState().contains(pyatspi.STATE_BUSY) else "idle")
)"_s});
    if (!python.waitForFinished(StartTimeoutMs) || python.exitCode() != 0)
        return std::nullopt;
    const QByteArray answer = python.readAllStandardOutput().trimmed();
    if (answer != "busy" && answer != "idle")
        return std::nullopt;
    return answer == "busy";
}

QImage TestOrca::windowPixels()
{
    QProcess search;
    search.setProcessEnvironment(environment());
    search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--limit"_s, u"1"_s, u"--name"_s, u"^Norvale$"_s});
    if (!search.waitForFinished(StartTimeoutMs) || search.exitCode() != 0)
        return {};
    // The window's own pixels, wherever the window manager put it.
    const QString file = m_scratch.filePath(u"window.png"_s);
    QProcess import;
    import.setProcessEnvironment(environment());
    import.start(u"import"_s,
                 {u"-window"_s, QString::fromLatin1(search.readAllStandardOutput().trimmed()), u"png:"_s + file});
    if (!import.waitForFinished(StartTimeoutMs) || import.exitCode() != 0)
        return {};
    return QImage(file);
}

void TestOrca::checkRing(const QImage &window, QRect control)
{
    QVERIFY(!window.isNull());
    // Beside the middle of each side: the ring, then the window's ground.
    const QPoint middle = control.center();
    const QList<std::pair<QPoint, QPoint>> sides{
        {{control.left() - RingReach, middle.y()}, {control.left() - GroundReach, middle.y()}},
        {{control.right() + RingReach, middle.y()}, {control.right() + GroundReach, middle.y()}},
        {{middle.x(), control.top() - RingReach}, {middle.x(), control.top() - GroundReach}},
        {{middle.x(), control.bottom() + RingReach}, {middle.x(), control.bottom() + GroundReach}},
    };
    // Where a picture or another control lies beyond the ring, the ring is
    // measured on the other sides.
    const QColor windowColor = window.pixelColor(1, 1);
    int measured = 0;
    for (const auto &[ring, ground] : sides) {
        if (!window.rect().contains(ground) || window.pixelColor(ground) != windowColor)
            continue;
        ++measured;
        const double ratio = contrast(window.pixelColor(ring), window.pixelColor(ground));
        QVERIFY2(ratio >= 3.0,
                 qPrintable(u"ring %1 against ground %2 at %3,%4: %5:1"_s
                                .arg(window.pixelColor(ring).name(), window.pixelColor(ground).name())
                                .arg(ring.x())
                                .arg(ring.y())
                                .arg(ratio)));
    }
    QVERIFY(measured >= 2);
}

void TestOrca::focusMarkFromTheFirstFrame()
{
    // No key pressed yet: the drive list has the focus, and shows it.
    QVERIFY(waitForLog(u"Lecteur"_s, StartTimeoutMs));
    QTest::qWait(QuietMs);
    checkRing(windowPixels(), DriveList);
}

void TestOrca::selectedRows()
{
    // From the drive list, where the last step left the focus.
    typeKeys({u"Tab"_s});
    QTest::qWait(QuietMs);
    const QImage focused = windowPixels();
    checkRing(focused, FolderList);
    const std::optional<SelectedRow> withFocus = selectedRow(focused, FolderList);
    QVERIFY(withFocus);
    QVERIFY2(contrast(withFocus->text, withFocus->background) >= 4.5,
             qPrintable(u"%1 on %2"_s.arg(withFocus->text.name(), withFocus->background.name())));
    typeKeys({u"Tab"_s});
    QTest::qWait(QuietMs);
    const std::optional<SelectedRow> withoutFocus = selectedRow(windowPixels(), FolderList);
    QVERIFY(withoutFocus);
    QVERIFY2(contrast(withoutFocus->text, withoutFocus->background) >= 4.5,
             qPrintable(u"%1 on %2"_s.arg(withoutFocus->text.name(), withoutFocus->background.name())));
    // Focus changes the selected row as a mark would.
    QVERIFY2(contrast(withFocus->background, withoutFocus->background) >= 3.0,
             qPrintable(u"%1 and %2"_s.arg(withFocus->background.name(), withoutFocus->background.name())));
}

void TestOrca::everyControlShowsItsFocus_data()
{
    QTest::addColumn<QRect>("control");
    // In the order Tab takes, from the file list where the test before left
    // the focus. The mask box is narrow since the file types were chosen.
    QTest::newRow("file types") << QRect(8, 320, 145, 21);
    QTest::newRow("mask") << QRect(160, 320, 137, 21);
    QTest::newRow("print") << QRect(344, 142, 273, 49);
    QTest::newRow("text file") << QRect(344, 238, 273, 49);
    QTest::newRow("drive list") << DriveList;
    QTest::newRow("folder list") << FolderList;
    QTest::newRow("file list") << QRect(160, 8, 169, 305);
}

void TestOrca::everyControlShowsItsFocus()
{
    QFETCH(QRect, control);
    typeKeys({u"Tab"_s});
    QTest::qWait(QuietMs);
    checkRing(windowPixels(), control);
}

void TestOrca::steps_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("never");

    const QString docs = shown(m_fs.path(u"docs"_s));
    const QString alpha = shown(m_fs.path(u"docs/alpha"_s));
    const QList<Volume> volumes = readVolumes();
    const qsizetype share = driveOfFolder(volumes, m_fs.path(u"docs"_s));
    QVERIFY2(share >= 0, "the share is not among the drives");
    QVERIFY2(share > 0, "the share comes first among the drives");
    const QString shareEntry = visibleText(driveEntryText(volumes[share]));

    // Rows run in order, each from where the one before left the window.
    QTest::newRow("start: the drive list and its drive")
        << QStringList() << QString() << QStringList{u"Norvale"_s, u"Lecteur"_s, shareEntry}
        << QStringList{u"Répertoires"_s};
    QTest::newRow("Tab: the folder list and the folder it shows")
        << QStringList{u"Tab"_s} << QString() << QStringList{u"Répertoires"_s, docs} << QStringList{u"Lecteur"_s};
    QTest::newRow("Down in the folder list: an entry and its level")
        << QStringList{u"Down"_s} << QString() << QStringList{u"alpha"_s, u"niveau"_s} << QStringList{u"Lecteur"_s};
    QTest::newRow("Return: the folder entered and its path")
        << QStringList{u"Return"_s} << QString() << QStringList{alpha} << QStringList{u"Fichiers"_s};
    QTest::newRow("Up: the folder above")
        << QStringList{u"Up"_s} << QString() << QStringList{u"docs"_s} << QStringList{u"Lecteur"_s};
    QTest::newRow("Return: back in the folder above, its path")
        << QStringList{u"Return"_s} << QString() << QStringList{docs} << QStringList{u"Lecteur"_s};
    QTest::newRow("Tab: the file list") << QStringList{u"Tab"_s} << QString() << QStringList{u"Fichiers"_s}
                                        << QStringList{u"Répertoires"_s};
    QTest::newRow("Down in the file list: the second file")
        << QStringList{u"Down"_s} << QString() << QStringList{u"trois.exe"_s} << QStringList{u"Répertoires"_s};
    QTest::newRow("Tab: the file types and their entry")
        << QStringList{u"Tab"_s} << QString() << QStringList{u"Type de fichiers"_s, u"Tous les fichiers (*.*)"_s}
        << QStringList{u"Fichiers."_s};
    QTest::newRow("Down on the closed file types: the entry chosen")
        << QStringList{u"Down"_s} << QString() << QStringList{u"Fichiers texte (*.txt)"_s}
        << QStringList{u"Répertoires"_s, u"Masque"_s};
    QTest::newRow("Tab: the mask and its text")
        << QStringList{u"Tab"_s} << QString() << QStringList{u"Masque"_s, u"*.txt"_s} << QStringList{u"Fichiers"_s};
    QTest::newRow("Tab: the print button")
        << QStringList{u"Tab"_s} << QString() << QStringList{u"Imprimer"_s} << QStringList{u"Masque"_s};
    QTest::newRow("Tab: the text file button")
        << QStringList{u"Tab"_s} << QString() << QStringList{u"Créer un fichier texte"_s} << QStringList{u"Imprimer"_s};
    QTest::newRow("Shift+Tab: back to the print button")
        << QStringList{u"shift+Tab"_s} << QString() << QStringList{u"Imprimer"_s} << QStringList{u"Créer"_s};
    QTest::newRow("Shift+Tab: back to the mask")
        << QStringList{u"shift+Tab"_s} << QString() << QStringList{u"Masque"_s} << QStringList{u"Imprimer"_s};
    QTest::newRow("Shift+Tab: back to the file types")
        << QStringList{u"shift+Tab"_s} << QString() << QStringList{u"Type de fichiers"_s, u"Fichiers texte"_s}
        << QStringList{u"Masque"_s};
    QTest::newRow("Up on the closed file types: the entry chosen")
        << QStringList{u"Up"_s} << QString() << QStringList{u"Tous les fichiers (*.*)"_s}
        << QStringList{u"Répertoires"_s};
    QTest::newRow("Shift+Tab: back to the file list")
        << QStringList{u"shift+Tab"_s} << QString() << QStringList{u"Fichiers"_s} << QStringList{u"Type de fichiers"_s};
    QTest::newRow("Shift+Tab: back to the folder list")
        << QStringList{u"shift+Tab"_s} << QString() << QStringList{u"Répertoires"_s} << QStringList{u"Fichiers."_s};
    QTest::newRow("Shift+Tab: back to the drive list")
        << QStringList{u"shift+Tab"_s} << QString() << QStringList{u"Lecteur"_s, shareEntry}
        << QStringList{u"Répertoires"_s};
    QTest::newRow("Tab, Down: the first subfolder")
        << QStringList{u"Tab"_s, u"Down"_s} << QString() << QStringList{u"alpha"_s} << QStringList{u"Lecteur"_s};
    // A folder that does not answer: Orca still hears its own command
    // (where am I, on the keypad's Enter: the entry and its role; Orca 51
    // leaves out its place in the list), and the Up typed meanwhile is
    // applied once the folder has been read.
    QTest::newRow("a held read: keys reach Orca, typed keys wait")
        << QStringList{u"Return"_s, u"KP_Enter"_s, u"Up"_s} << u"docs/alpha"_s
        << QStringList{u"alpha"_s, u"élément de liste"_s} << QStringList{u"Lecteur"_s};
    // Orca reads out the entry the typed key moved to, in the folder entered:
    // there the folder above is an open entry, read with its level alone.
    QTest::newRow("the read answers: the key typed meanwhile, in the folder entered")
        << QStringList() << QString() << QStringList{u"docs"_s, u"niveau"_s}
        << QStringList{u"Lecteur"_s, docs + u", niveau"_s};
    QTest::newRow("Escape during a held read: the error box")
        << QStringList{u"Return"_s, u"Escape"_s} << u"docs"_s << QStringList{u"Norvale"_s, u"Opération abandonnée"_s}
        << QStringList{u"Lecteur"_s};
    QTest::newRow("Return closes the box: back in the folder list")
        << QStringList{u"Return"_s} << QString() << QStringList{u"docs"_s} << QStringList{u"Lecteur"_s};
    // The first drive is the root's, mounted before any other: the drives
    // between may be other programs' shares, gone or not.
    QTest::newRow("Shift+Tab, Home on the closed drive list: the drive chosen and the folder it opens")
        << QStringList{u"shift+Tab"_s, u"Home"_s} << QString()
        << QStringList{visibleText(driveEntryText(volumes.first())), shown(volumes.first().mountPoint)}
        << QStringList{u"Répertoires"_s, u"alerte"_s};
}

void TestOrca::steps()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, hold);
    QFETCH(QStringList, says);
    QFETCH(QStringList, never);

    const bool releasing = hold.isEmpty() && !m_heldPath.isEmpty();
    if (!hold.isEmpty()) {
        QVERIFY2(m_fs.block(hold, BlockingFs::ReadDir), qPrintable(m_fs.errorString()));
        m_heldPath = hold;
        // The read that holds comes with the first key; the others follow
        // while it waits, after the busy pointer's delay.
        typeKeys(keys.mid(0, 1));
        QVERIFY2(m_fs.waitHeld(hold, BlockingFs::ReadDir), qPrintable(m_fs.errorString()));
        QTest::qWait(3 * 200);
        QCOMPARE(windowBusy(), std::optional(true));
        markLog();
        typeKeys(keys.mid(1));
    } else {
        if (releasing) {
            markLog();
            QVERIFY2(m_fs.release(m_heldPath), qPrintable(m_fs.errorString()));
            m_heldPath.clear();
        }
        typeKeys(keys);
    }
    const QString said = spokenSinceMark(says);
    for (const QString &text : std::as_const(says))
        QVERIFY2(said.contains(text), qPrintable(u"«%1» not in: %2"_s.arg(text, said)));
    for (const QString &text : std::as_const(never))
        QVERIFY2(!said.contains(text), qPrintable(u"«%1» in: %2"_s.arg(text, said)));
    if (releasing)
        QCOMPARE(windowBusy(), std::optional(false));
    markLog();
}

// The drive list has the focus, as the steps leave it. A volume mounted and
// unmounted meanwhile rebuilds the list (the program follows the mount table
// at once); no drive was chosen, so Orca says nothing, not even the drive
// shown again.
void TestOrca::mountChangeIsNotSpoken()
{
    if (!OwnMountTable && ::geteuid() != 0)
        QSKIP("mounting a RAM disk in a mount namespace of its own needs root");
    QVERIFY2(OwnMountTable, "a mount namespace of its own keeps the machine's mounts as they are");
    const QByteArray stick = QFile::encodeName(m_scratch.filePath(u"stick"_s));
    QVERIFY(QDir().mkpath(QFile::decodeName(stick)));
    markLog();
    QVERIFY(::mount("tmpfs", stick.constData(), "tmpfs", 0, "size=1m") == 0);
    const QString mounted = spokenSinceMark();
    QVERIFY(::umount2(stick.constData(), 0) == 0);
    markLog();
    const QString unmounted = spokenSinceMark();
    QCOMPARE(mounted, QString());
    QCOMPARE(unmounted, QString());
}

QTEST_GUILESS_MAIN(TestOrca)
#include "tst_orca.moc"
