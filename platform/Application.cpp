#include "Application.h"

#include "Accessible.h"
#include "ErrorText.h"
#include "Exceptions.h"
#include "Form.h"
#include "MessageBox.h"

#include <QApplication>
#include <QFont>

TApplication *Application = nullptr;

namespace {

QString messageOf(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const Exception *>(&error))
        return e->Message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

TApplication::TApplication()
{
    Application = this;
    // The layer speaks in the faces of the original platform; these stand in
    // with the same metrics, whatever the machine's fontconfig says.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    installAccessibleComponents();
}

TApplication::~TApplication()
{
    delete m_mainForm;
    if (Application == this)
        Application = nullptr;
}

void TApplication::setTitle(const QString &title)
{
    m_title = title;
    QGuiApplication::setApplicationDisplayName(title);
}

void TApplication::setIcon(const QIcon &icon)
{
    m_icon = icon;
    QApplication::setWindowIcon(icon);
}

int TApplication::Run(const std::function<void()> &setUp)
{
    try {
        setUp();
    } catch (const std::exception &error) {
        MessageBox::critical(nullptr, m_title, errorBoxText(messageOf(error)));
        return 1;
    }
    if (!m_mainForm)
        return 0;
    QObject::connect(m_mainForm, &TForm::closed, qApp, &QCoreApplication::quit);
    m_mainForm->show();
    m_mainForm->activateWindow();
    return QApplication::exec();
}

void TApplication::ShowException(const std::exception &error)
{
    MessageBox::critical(QApplication::activeWindow(), m_title, errorBoxText(messageOf(error)));
}

void TApplication::guard(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        ShowException(error);
    }
}

void guardAction(const std::function<void()> &action)
{
    if (Application) {
        Application->guard(action);
        return;
    }
    try {
        action();
    } catch (const std::exception &error) {
        MessageBox::critical(QApplication::activeWindow(), QString(), errorBoxText(messageOf(error)));
    }
}

void fireEvent(const TNotifyEvent &event, QObject *sender)
{
    if (event)
        guardAction([&] { event(sender); });
}
