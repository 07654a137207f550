// Starts Norvale as its own program does, for tst_startup to watch from outside.
//   norvale_startup_helper show       the real layout; once the window is up,
//                                     reports what the user sees and closes it
//                                     the way the close box does
//   norvale_startup_helper broken R   the layout resource R; the fatal box is
//                                     recorded and reported instead of shown
// Reports go to stdout as "key=value" lines; the exit code is Norvale's own.

#include "Application.h"
#include "Form.h"
#include "MessageBox.h"
#include "Startup.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, qUtf8Printable(value));
    std::fflush(stdout);
}

void reportAndClose(TForm *form)
{
    report("title", form->windowTitle());
    report("application", QGuiApplication::applicationDisplayName());
    report("icon", QApplication::windowIcon().isNull() ? QStringLiteral("none") : QStringLiteral("set"));
    report("position", QStringLiteral("%1,%2").arg(form->x()).arg(form->y()));
    report("client", QStringLiteral("%1x%2").arg(form->width()).arg(form->height()));
    report("state", form->windowState() == Qt::WindowNoState ? QStringLiteral("normal") : QStringLiteral("other"));
    const QWidget *focus = QApplication::focusWidget();
    report("focus", focus ? focus->objectName() : QString());
    form->windowHandle()->close();
}

// Runs once the message loop does, that is once the window has been shown:
// waits until it is active and has given the focus away, then reports.
void watchMainWindow()
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, tries = 0]() mutable {
        TForm *form = Application ? Application->MainForm() : nullptr;
        if (!form)
            return;
        if ((form->isActiveWindow() && QApplication::focusWidget()) || ++tries > 250) {
            poll->stop();
            reportAndClose(form);
        }
    });
    poll->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchMainWindow)

int main(int argc, char *argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "show") == 0)
        return runNorvale(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "broken") == 0) {
        MessageBox::setNextAnswer(QMessageBox::Ok);
        const int code = runNorvale(argc, argv, QString::fromUtf8(argv[2]));
        report("boxes", QString::number(MessageBox::shownCount()));
        report("boxTitle", MessageBox::lastTitle());
        report("boxText", MessageBox::lastText());
        return code;
    }
    std::fprintf(stderr, "usage: %s show | broken <layout resource>\n", argv[0]);
    return 2;
}
