// SPDX-License-Identifier: MIT
// The window under the desktops' themes, light and dark: the real program on
// a private X display with a window manager, its colours from GNOME's
// Adwaita-dark through Qt's GTK platform theme, from qt6ct with a dark colour
// scheme, from a KDE Breeze Dark kdeglobals (through KDE Plasma's own platform
// theme and Breeze style too, where the release has them for Qt 6), and from
// Qt's own light palette.
// Under each, the selected rows and the mask box's selection are measured
// from the window's own pixels, as the user sees them.

#include "platform/core/SelectionColors.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int StartTimeoutMs = 60000;
// The window has drawn what a key changed once this much has passed.
constexpr int SettleMs = 1000;

// Where the window's layout puts the controls, at 96 dpi.
const QRect FolderList(8, 32, 145, 281);
const QRect MaskBox(160, 320, 169, 21);
// Inside a control's frame, clear of the focus ring around it.
constexpr int FrameReach = 3;
// A dark theme's list ground is darker than this (a relative luminance,
// mid-grey's being 0.2); a light one's is far lighter.
constexpr double DarkBase = 0.1;

// A theme: the variables that choose it and the files it reads, by name
// under the test's configuration folder.
struct Theme
{
    QStringList environment{};
    QHash<QString, QByteArray> configFiles{};
    // An installed KDE colour scheme that the user picked in Plasma's settings,
    // which write it to kdeglobals.
    QString colorScheme{};
    // The plug-ins, under Qt's plugins, that the program must have loaded. Qt
    // loads a platform theme's plug-in only to make the theme it is asked
    // for; without it Qt draws a theme of its own instead, as it does for
    // "kde" when Plasma's platform theme is absent.
    QStringList plugins{};
    // The oldest Qt the theme is built for, if any: a release whose Qt is
    // older cannot have it.
    QVersionNumber sinceQt{};
};

// qt6ct with the darkest of the schemes it ships, as its settings dialog writes it.
const QByteArray Qt6ctSettings = "[Appearance]\n"
                                 "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                                 "custom_palette=true\n"
                                 "style=Fusion\n";
const QString Qt6ctScheme = u"/usr/share/qt6ct/colors/darker.conf"_s;

// KDE's Breeze Dark colours, as Plasma writes them to kdeglobals.
const QByteArray BreezeDark = "[Colors:Button]\n"
                              "BackgroundNormal=41,44,48\n"
                              "ForegroundNormal=252,252,252\n"
                              "[Colors:Selection]\n"
                              "BackgroundNormal=61,174,233\n"
                              "ForegroundNormal=255,255,255\n"
                              "[Colors:View]\n"
                              "BackgroundNormal=27,30,32\n"
                              "ForegroundNormal=252,252,252\n"
                              "[Colors:Window]\n"
                              "BackgroundNormal=32,35,38\n"
                              "ForegroundNormal=252,252,252\n"
                              "[General]\n"
                              "ColorScheme=BreezeDark\n";

// KDE Plasma 6 with its platform theme and the Breeze style, on Qt 6.6 or later.
const QString PlasmaPlatformTheme = u"platformthemes/KDEPlasmaPlatformTheme6.so"_s;
const QString BreezeStyle = u"styles/breeze6.so"_s;
const QString BreezeDarkScheme = u"/usr/share/color-schemes/BreezeDark.colors"_s;
const QVersionNumber Plasma6Qt(6, 6);

QString pluginPath(const QString &plugin)
{
    return QLibraryInfo::path(QLibraryInfo::PluginsPath) + u'/' + plugin;
}

// The kdeglobals that Plasma's colour settings write for an installed colour
// scheme: the scheme's colour groups, then its name, which is that of the file.
std::optional<QByteArray> kdeglobalsFor(const QString &scheme)
{
    QFile file(scheme);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray written;
    bool colours = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith('['))
            colours = line.startsWith("[Colors:") || line.startsWith("[ColorEffects:") || line.startsWith("[WM]");
        if (colours)
            written += line;
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return written + "\n[General]\nColorScheme=" + QFileInfo(scheme).completeBaseName().toUtf8() + '\n';
}

// Whether a running process has a library mapped, by the library's path.
bool hasLoaded(qint64 pid, const QString &library)
{
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray path = QFileInfo(library).canonicalFilePath().toUtf8();
    if (path.isEmpty())
        return false;
    // The size of a file of /proc is not known before it has been read.
    const QList<QByteArray> mappings = maps.readAll().split('\n');
    return std::any_of(mappings.cbegin(), mappings.cend(),
                       [&path](const QByteArray &mapping) { return mapping.endsWith(' ' + path); });
}

// The colour that fills most of a region.
QRgb mostCommon(const QImage &image, QRect region, std::optional<QRgb> besides = std::nullopt)
{
    QHash<QRgb, int> count;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (image.pixel(x, y) != besides)
                ++count[image.pixel(x, y)];
    return count.isEmpty() ? image.pixel(region.topLeft()) : std::max_element(count.cbegin(), count.cend()).key();
}

// The colour drawn on a ground with the highest contrast, in a few pixels at
// least (the text), within a region.
QColor textOn(const QImage &image, QRect region, QColor ground)
{
    QHash<QRgb, int> count;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++count[image.pixel(x, y)];
    QColor text = ground;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() >= 3 && contrastRatio(QColor(it.key()), ground) > contrastRatio(text, ground))
            text = QColor(it.key());
    return text;
}

// A selection in a control: the control's ground, the selection's and its text.
struct Selection
{
    QColor base;
    QColor ground;
    QColor text;
};

QString described(const Selection &s)
{
    return u"%1 on %2, on a ground of %3"_s.arg(s.text.name(), s.ground.name(), s.base.name());
}

// The selected row of a list: the colour, other than the list's ground,
// that fills more than half of a line.
std::optional<Selection> selectedRow(const QImage &window, QRect list)
{
    const QRect inside = list.adjusted(FrameReach, FrameReach, -FrameReach, -FrameReach);
    const QRgb base = mostCommon(window, inside);
    std::optional<QRgb> ground;
    QRect rows;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRect line(inside.left(), y, inside.width(), 1);
        const QRgb most = mostCommon(window, line);
        int filled = 0;
        for (int x = line.left(); x <= line.right(); ++x)
            filled += window.pixel(x, y) == most ? 1 : 0;
        if (most == base || filled <= inside.width() / 2)
            continue;
        ground = most;
        rows |= line;
    }
    if (!ground)
        return std::nullopt;
    return Selection{QColor(base), QColor(*ground), textOn(window, rows, QColor(*ground))};
}

// The selected text of a box: the colour, other than the box's ground, that
// fills most of it, and the text drawn inside it (clear of the cursor at its
// edges).
std::optional<Selection> selectedText(const QImage &window, QRect box)
{
    const QRect inside = box.adjusted(FrameReach, FrameReach, -FrameReach, -FrameReach);
    const QRgb base = mostCommon(window, inside);
    const QRgb ground = mostCommon(window, inside, base);
    if (ground == base)
        return std::nullopt;
    QRect filled;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (window.pixel(x, y) == ground)
                filled |= QRect(x, y, 1, 1);
    return Selection{QColor(base), QColor(ground), textOn(window, filled.adjusted(2, 1, -2, -1), QColor(ground))};
}

} // namespace

Q_DECLARE_METATYPE(Theme)

class TestThemes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    // The folder the program starts in, with a short path whatever TMPDIR is:
    // the selected row of a deep folder's entry fills too little of its line
    // to be measured.
    QTemporaryDir m_folder{u"/tmp/norvale-themes.XXXXXX"_s};
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_display;
    QProcess *m_program = nullptr;

    QProcessEnvironment environment(const QStringList &theme = {}) const;
    QProcess *start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                    const QString &folder = {});
    void stop(QProcess *process);
    QString startProgram(const Theme &theme);
    void typeKey(const QString &key);
    QImage windowPixels();

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void everyThemeShowsFocus_data();
    void everyThemeShowsFocus();
};

QProcessEnvironment TestThemes::environment(const QStringList &theme) const
{
    // Only what the test sets: no desktop of the machine's own chooses a theme.
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    env.insert(u"HOME"_s, m_scratch.filePath(u"home"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, m_scratch.filePath(u"runtime"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, m_scratch.filePath(u"home/.config"_s));
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    env.insert(u"DISPLAY"_s, m_display);
    for (const QString &setting : theme)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return env;
}

QProcess *TestThemes::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                            const QString &folder)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    process->start(program, arguments);
    if (!process->waitForStarted())
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

void TestThemes::stop(QProcess *process)
{
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

QString TestThemes::startProgram(const Theme &theme)
{
    // Each theme's files in a configuration folder of its own.
    const QString config = m_scratch.filePath(u"config-%1"_s.arg(m_processes.size()));
    QHash<QString, QByteArray> files = theme.configFiles;
    if (!theme.colorScheme.isEmpty()) {
        const std::optional<QByteArray> kdeglobals = kdeglobalsFor(theme.colorScheme);
        if (!kdeglobals)
            return u"cannot read the colour scheme "_s + theme.colorScheme;
        files.insert(u"kdeglobals"_s, *kdeglobals);
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = config + u'/' + it.key();
        if (!QDir().mkpath(QFileInfo(path).path()))
            return u"cannot make the folder of "_s + path;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size() || !file.flush())
            return file.errorString();
    }
    QProcessEnvironment env = environment(theme.environment);
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    m_program = start(QString::fromUtf8(NORVALE_PROGRAM), {}, env, m_folder.path());
    if (!m_program)
        return u"the program did not start"_s;
    QProcess search;
    search.setProcessEnvironment(environment());
    search.start(u"xdotool"_s, {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Norvale$"_s});
    if (!search.waitForFinished(StartTimeoutMs) || search.exitCode() != 0)
        return u"the window did not open"_s;
    QTest::qWait(SettleMs);
    return {};
}

void TestThemes::typeKey(const QString &key)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment());
    xdotool.start(u"xdotool"_s, {u"key"_s, key});
    QVERIFY(xdotool.waitForFinished(StartTimeoutMs));
    QCOMPARE(xdotool.exitCode(), 0);
    QTest::qWait(SettleMs);
}

QImage TestThemes::windowPixels()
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

void TestThemes::initTestCase()
{
    QVERIFY(m_scratch.isValid() && m_folder.isValid());
    for (const char *tool : {"Xvfb", "openbox", "xprop", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(u"%1 is not installed"_s.arg(QString::fromLatin1(tool))));
    }
    QDir scratch(m_scratch.path());
    const QDir folder(m_folder.path());
    QVERIFY(scratch.mkpath(u"home"_s) && scratch.mkpath(u"runtime"_s) && folder.mkpath(u"alpha"_s)
            && folder.mkpath(u"beta"_s));
    QVERIFY(QFile::setPermissions(m_scratch.filePath(u"runtime"_s),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QFile file(m_folder.filePath(u"un.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Xvfb picks a free display and writes its number on standard output. It
    // does not reset when the last client leaves: the probes below come and go
    // before the window manager has connected.
    QProcess *xvfb = start(u"Xvfb"_s,
                           {u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-dpi"_s,
                            u"96"_s, u"-nolisten"_s, u"tcp"_s},
                           environment());
    QVERIFY(xvfb);
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (!number.contains('\n') && clock.elapsed() < StartTimeoutMs) {
        if (!xvfb->waitForReadyRead(1000) && xvfb->state() != QProcess::Running)
            break;
        number += xvfb->readAllStandardOutput();
    }
    QVERIFY2(number.contains('\n'), "Xvfb did not start");
    m_display = u":"_s + QString::fromLatin1(number.trimmed());
    QProcess *openbox = start(u"openbox"_s, {}, environment());
    QVERIFY(openbox);
    // A window mapped while the window manager is still starting can stay
    // unmanaged and unseen: the first program waits until it has taken the
    // screen. A window manager or a display that ends on the way is named with
    // its status at once, rather than waited for.
    clock.restart();
    QByteArray answer;
    for (;;) {
        QVERIFY2(xvfb->state() == QProcess::Running, qPrintable(u"Xvfb ended with status %1"_s.arg(xvfb->exitCode())));
        QVERIFY2(openbox->state() == QProcess::Running,
                 qPrintable(u"openbox ended with status %1"_s.arg(openbox->exitCode())));
        QProcess xprop;
        xprop.setProcessEnvironment(environment());
        xprop.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
        QVERIFY(xprop.waitForFinished(StartTimeoutMs));
        answer = xprop.readAllStandardOutput() + xprop.readAllStandardError();
        if (xprop.exitCode() == 0 && answer.contains("window id"))
            break;
        QVERIFY2(
            clock.elapsed() < StartTimeoutMs,
            qPrintable(u"openbox did not take the screen of %1: %2"_s.arg(m_display, QString::fromLocal8Bit(answer))));
        QTest::qWait(100);
    }
}

void TestThemes::cleanup()
{
    if (m_program)
        stop(m_program);
    m_program = nullptr;
}

void TestThemes::cleanupTestCase()
{
    // The window manager first, the display last.
    std::reverse(m_processes.begin(), m_processes.end());
    for (const auto &process : m_processes)
        stop(process.get());
    m_processes.clear();
}

void TestThemes::everyThemeShowsFocus_data()
{
    QTest::addColumn<Theme>("theme");
    // The files the theme needs besides its plug-ins: absolute, or under Qt's plugins.
    QTest::addColumn<QStringList>("needs");
    // Whether the theme's lists are dark.
    QTest::addColumn<bool>("dark");

    QTest::newRow("light, Qt's own palette")
        << Theme{.environment = {u"QT_QPA_PLATFORMTHEME="_s}} << QStringList() << false;
    QTest::newRow("GNOME Adwaita-dark, through the GTK platform theme")
        << Theme{.environment = {u"QT_QPA_PLATFORMTHEME=gtk3"_s, u"GTK_THEME=Adwaita:dark"_s},
                 .plugins = {u"platformthemes/libqgtk3.so"_s}}
        << QStringList() << true;
    QTest::newRow("qt6ct with its darker scheme") << Theme{.environment = {u"QT_QPA_PLATFORMTHEME=qt6ct"_s},
                                                           .configFiles = {{u"qt6ct/qt6ct.conf"_s, Qt6ctSettings}},
                                                           .plugins = {u"platformthemes/libqt6ct.so"_s}}
                                                  << QStringList{Qt6ctScheme} << true;
    // Qt's own KDE theme reads kdeglobals; where Plasma's integration is
    // installed, its platform theme of the same name does.
    QTest::newRow("KDE Breeze Dark colours")
        << Theme{.environment = {u"QT_QPA_PLATFORMTHEME=kde"_s, u"KDE_SESSION_VERSION=5"_s, u"KDE_FULL_SESSION=true"_s,
                                 u"XDG_CURRENT_DESKTOP=KDE"_s},
                 .configFiles = {{u"kdeglobals"_s, BreezeDark}}}
        << QStringList() << true;
    // A Plasma 6 session with Breeze Dark picked in its settings: Plasma's
    // platform theme reads the colours and draws with the Breeze style.
    QTest::newRow("Breeze Dark, Plasma 6 integration")
        << Theme{.environment = {u"QT_QPA_PLATFORMTHEME=kde"_s, u"KDE_SESSION_VERSION=6"_s, u"KDE_FULL_SESSION=true"_s,
                                 u"XDG_CURRENT_DESKTOP=KDE"_s},
                 .colorScheme = BreezeDarkScheme,
                 .plugins = {PlasmaPlatformTheme, BreezeStyle},
                 .sinceQt = Plasma6Qt}
        << QStringList{BreezeDarkScheme} << true;
}

void TestThemes::everyThemeShowsFocus()
{
    QFETCH(Theme, theme);
    QFETCH(QStringList, needs);
    QFETCH(bool, dark);
    const QVersionNumber qt = QLibraryInfo::version();
    if (!theme.sinceQt.isNull() && qt < theme.sinceQt)
        QSKIP(qPrintable(
            u"not available on this release: the theme is built for Qt %1 or later, and this release has Qt %2"_s.arg(
                theme.sinceQt.toString(), qt.toString())));
    for (const QString &need : needs + theme.plugins) {
        const QString path = QDir::isAbsolutePath(need) ? need : pluginPath(need);
        QVERIFY2(QFile::exists(path), qPrintable(path + u" is not installed (scripts/deps.sh installs it)"_s));
    }
    const QString started = startProgram(theme);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    for (const QString &plugin : theme.plugins)
        QVERIFY2(hasLoaded(m_program->processId(), pluginPath(plugin)),
                 qPrintable(u"the program did not load "_s + pluginPath(plugin)));

    // From the drive list, which has the focus at the start.
    typeKey(u"Tab"_s);
    const std::optional<Selection> focused = selectedRow(windowPixels(), FolderList);
    QVERIFY2(focused, "no selected row in the focused folder list");
    // A platform theme that a Qt release no longer loads, or loads without
    // its colours, leaves the light palette: every contrast would then pass
    // while no dark theme was measured.
    QVERIFY2((relativeLuminance(focused->base) < DarkBase) == dark,
             qPrintable(u"the list's ground is %1 under this theme"_s.arg(focused->base.name())));
    QVERIFY2(contrastRatio(focused->ground, focused->base) >= FocusedSelectionContrast,
             qPrintable(described(*focused)));
    QVERIFY2(contrastRatio(focused->text, focused->ground) >= SelectedTextContrast, qPrintable(described(*focused)));

    typeKey(u"Tab"_s);
    const std::optional<Selection> other = selectedRow(windowPixels(), FolderList);
    QVERIFY2(other, "no selected row in the folder list without the focus");
    QVERIFY2(contrastRatio(other->ground, other->base) < contrastRatio(focused->ground, focused->base),
             qPrintable(u"%1, with the focus %2"_s.arg(described(*other), described(*focused))));
    QVERIFY2(contrastRatio(other->text, other->ground) >= SelectedTextContrast, qPrintable(described(*other)));

    // Through the file types to the mask box; a mask of upright strokes,
    // which are drawn solid where "*.*" is all edges, selected with the keyboard.
    typeKey(u"Tab"_s);
    typeKey(u"Tab"_s);
    for (int i = 0; i < 6; ++i)
        typeKey(u"H"_s);
    typeKey(u"shift+Home"_s);
    const std::optional<Selection> mask = selectedText(windowPixels(), MaskBox);
    QVERIFY2(mask, "no selected text in the mask box");
    QVERIFY2(contrastRatio(mask->ground, mask->base) >= FocusedSelectionContrast, qPrintable(described(*mask)));
    QVERIFY2(contrastRatio(mask->text, mask->ground) >= SelectedTextContrast, qPrintable(described(*mask)));
}

QTEST_GUILESS_MAIN(TestThemes)
#include "tst_themes.moc"
