// SPDX-License-Identifier: MIT
// Alt with a letter in a text box, on a real X keyboard with the French
// layout: a letter that no control claims types nothing, a mnemonic still
// presses its button, and AltGr still types what the layout puts on it.
// Keys are pressed through the X server (xdotool), so they reach Qt as a
// user's would, with the modifiers that the layout gives them.

#include "platform/AltLetters.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int ToolTimeoutMs = 30000;
// Typed after each key: once the box shows it, the key before it has been handled.
const QString Marker = u"x"_s;

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    return tool.waitForFinished(ToolTimeoutMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// What a key typed into the focused box, read once the marker after it arrived.
QString typedBy(QLineEdit *box, const QString &key)
{
    box->clear();
    if (!runTool(u"xdotool"_s, {u"key"_s, key, Marker}))
        return u"(xdotool failed)"_s;
    if (!QTest::qWaitFor([box] { return box->text().endsWith(Marker); }, ToolTimeoutMs))
        return u"(the keys never arrived: %1)"_s.arg(box->text());
    return box->text().chopped(Marker.size());
}

} // namespace

class TestAltLetters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void keysInTheBox_data();
    void keysInTheBox();
    void saveDialogsNameBox();

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_box = nullptr;
    int m_clicks = 0;
};

void TestAltLetters::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    for (const char *tool : {"setxkbmap", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(u"%1 is not installed"_s.arg(QString::fromLatin1(tool))));
    }
    QVERIFY2(runTool(u"setxkbmap"_s, {u"fr"_s}), "the French layout could not be set");
    // As the program's start-up does; a second call must not filter twice.
    ignoreUnclaimedAltLetters(*qApp);
    ignoreUnclaimedAltLetters(*qApp);

    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_box = new QLineEdit(m_window.get());
    layout->addWidget(m_box);
    auto *button = new QPushButton(u"&Ok"_s, m_window.get());
    connect(button, &QPushButton::clicked, this, [this] { ++m_clicks; });
    layout->addWidget(button);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestAltLetters::init()
{
    m_clicks = 0;
    m_box->setFocus();
    QTRY_VERIFY(m_box->hasFocus());
}

void TestAltLetters::cleanupTestCase()
{
    m_window.reset();
    (void)runTool(u"setxkbmap"_s, {u"us"_s});
}

void TestAltLetters::keysInTheBox_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("clicks");

    QTest::newRow("a letter alone is typed") << u"i"_s << u"i"_s << 0;
    QTest::newRow("Alt+I, which nothing claims") << u"alt+i"_s << QString() << 0;
    QTest::newRow("Alt+C, which nothing claims") << u"alt+c"_s << QString() << 0;
    QTest::newRow("Alt+Shift+C, which nothing claims") << u"alt+shift+c"_s << QString() << 0;
    QTest::newRow("Alt+O presses the button it names") << u"alt+o"_s << QString() << 1;
    // AltGr with the keys of the top row of a French keyboard.
    const QString altGr = u"ISO_Level3_Shift+"_s;
    QTest::newRow("AltGr+à: at sign") << altGr + u"agrave"_s << u"@"_s << 0;
    QTest::newRow("AltGr+3: number sign") << altGr + u"quotedbl"_s << u"#"_s << 0;
    QTest::newRow("AltGr+5: opening bracket") << altGr + u"parenleft"_s << u"["_s << 0;
    QTest::newRow("AltGr+°: closing bracket") << altGr + u"parenright"_s << u"]"_s << 0;
    QTest::newRow("AltGr+4: opening brace") << altGr + u"apostrophe"_s << u"{"_s << 0;
    QTest::newRow("AltGr+=: closing brace") << altGr + u"equal"_s << u"}"_s << 0;
    QTest::newRow("AltGr+6: bar") << altGr + u"minus"_s << u"|"_s << 0;
    QTest::newRow("AltGr+é: tilde") << altGr + u"eacute"_s << u"~"_s << 0;
    QTest::newRow("AltGr+8: backslash") << altGr + u"underscore"_s << u"\\"_s << 0;
}

void TestAltLetters::keysInTheBox()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(int, clicks);
    QCOMPARE(typedBy(m_box, key), typed);
    QTRY_COMPARE(m_clicks, clicks);
}

void TestAltLetters::saveDialogsNameBox()
{
    // Qt's own save dialog, in a folder of the test's. It would keep its
    // history in the user's settings as it goes: the test keeps none.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, u"/dev/null"_s);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFileDialog dialog(nullptr, QString(), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    QCOMPARE(typedBy(name, u"alt+i"_s), QString());
    QCOMPARE(typedBy(name, u"ISO_Level3_Shift+agrave"_s), u"@"_s);
}

QTEST_MAIN(TestAltLetters)
#include "tst_altletters.moc"
