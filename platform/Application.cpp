// SPDX-License-Identifier: MIT
#include "platform/Application.h"

#include "platform/Accessible.h"
#include "platform/core/Exceptions.h"
#include "platform/Form.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include <fontconfig/fontconfig.h>

using namespace Qt::StringLiterals;

TApplication *Application = nullptr;

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QList<HeldMessage> heldMessages;
QByteArray programBaseName;

// While Qt opens the display its messages are held back: if it fails, they
// would come before its abort as a page of advice about plug-ins.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // The first message held says why, such as "could not connect to display".
        const QString reason = (heldMessages.isEmpty() ? text : heldMessages.constFirst().text).simplified();
        std::fprintf(stderr, "%s: %s (%s)\n", programBaseName.constData(), qUtf8Printable(Messages::noDisplay()),
                     qUtf8Printable(reason));
        std::fflush(stderr);
        // Nothing of the program exists yet that would need to end in order.
        std::_Exit(1);
    }
    heldMessages.append({type, context.file, context.line, context.function, context.category, text});
}

void releaseHeldMessages()
{
    const QList<HeldMessage> messages = std::exchange(heldMessages, {});
    for (const HeldMessage &m : messages) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

// libdbus, which Qt's accessibility and desktop integration use, finds the
// session bus through DBUS_SESSION_BUS_ADDRESS, else as the user's bus in
// XDG_RUNTIME_DIR, else by starting a bus of its own (X11 autolaunch) that
// outlives the program and writes ~/.dbus. Naming the user's bus keeps the
// first two ways and rules out the third.
void keepToTheUsersSessionBus()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // "disabled:" is an address of no known kind: connecting to it fails at once.
    const QByteArray address = runtime.isEmpty()
        ? QByteArrayLiteral("disabled:")
        : "unix:path=" + QUrl::toPercentEncoding(runtime + u"/bus"_s, "/", "~");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

} // namespace

std::unique_ptr<QApplication> openApplication(char *programName)
{
    static int argc = 1;
    static char *argv[] = {programName, nullptr};
    programBaseName = QFileInfo(QString::fromLocal8Bit(programName)).fileName().toLocal8Bit();
    keepToTheUsersSessionBus();
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    releaseHeldMessages();
    return application;
}

TApplication::TApplication()
{
    Application = this;
    installAccessibleComponents();
}

TApplication::~TApplication()
{
    delete m_mainForm;
    if (Application == this)
        Application = nullptr;
    setErrorBoxTitle(QString());
}

void TApplication::setTitle(const QString &title)
{
    m_title = title;
    QGuiApplication::setApplicationDisplayName(title);
    setErrorBoxTitle(title);
}

void TApplication::setIcon(const QIcon &icon)
{
    m_icon = icon;
    QApplication::setWindowIcon(icon);
}

int TApplication::Run(const std::function<void()> &setUp, const std::function<void()> &shown)
{
    try {
        setUp();
    } catch (const std::exception &error) {
        showErrorBox(error);
        return 1;
    }
    if (!m_mainForm)
        return 0;
    QObject::connect(m_mainForm, &TForm::closed, qApp, &QCoreApplication::quit);
    m_mainForm->show();
    m_mainForm->activateWindow();
    if (shown) {
        try {
            shown();
        } catch (const EAbort &) {
            // The close waits in the event queue.
        } catch (const std::exception &error) {
            showErrorBox(error);
            return 1;
        }
    }
    return QApplication::exec();
}

void readFontConfiguration()
{
    // Without a configuration Qt's database tries again itself, and says why.
    FcInit();
}

void loadFontDatabase()
{
    QFontDatabase::families();
}
