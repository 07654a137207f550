// SPDX-License-Identifier: MIT
// Starts Norvale as its own program does, for tst_startup to watch from outside.
//   norvale_startup_helper show [ARG...]  the real layout; once the window is
//                                         up, reports what the user sees and
//                                         closes it the way the close box does.
//                                         The other arguments go to Norvale,
//                                         as a launcher would pass them
//   norvale_startup_helper shot FILE [ARG...]  the same, saving a picture
//                                         of the window to FILE before closing it
//   norvale_startup_helper save FILE      the same, pressing "Créer un fichier
//                                         texte" twice: reports the save
//                                         dialog and cancels it, then saves
//                                         the listing as FILE
//   norvale_startup_helper enter NAME     the same, entering the folder list's
//                                         entry NAME with Enter; once the
//                                         busy pointer shows, reports
//                                         waiting=yes and closes the window
//                                         with the close box. Reports exit=N
//                                         before the program ends
//   norvale_startup_helper saveclose FILE the same, saving the listing as
//                                         FILE; once the busy pointer shows,
//                                         reports waiting=yes and closes the
//                                         window with the close box. Reports
//                                         exit=N before the program ends
//   norvale_startup_helper broken L       the layout L (a resource or a file);
//                                         the fatal box is recorded and
//                                         reported instead of shown
// Reports go to stdout as "key=value" lines; the exit code is Norvale's own.

#include "app/Startup.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/support/DialogDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString mode;
QString modeFile;

void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, qUtf8Printable(value));
    std::fflush(stdout);
}

QString directionText(Qt::LayoutDirection direction)
{
    return direction == Qt::LeftToRight ? u"ltr"_s : u"rtl"_s;
}

// The dialog runs in its helper process, driven there by a script: the
// first time it reports the dialog, its file types and where it stands, then
// cancels it; the second time it types the full name and confirms it.
void pressTextButtonTwice(TForm1 *form)
{
    {
        const DialogDriver driver({u"report"_s, u"cancel"_s});
        form->BitBtn2->click();
        report("dialogTypes", driver.reported(u"types"_s).value(0));
        report("dialogFrame", driver.reported(u"frame"_s).value(0));
        report("dialogScreen", driver.reported(u"screen"_s).value(0));
        report("dialogDirection", driver.reported(u"direction"_s).value(0));
    }
    const DialogDriver driver({u"name "_s + modeFile});
    form->BitBtn2->click();
}

// Closes the window with the close box once a wait shows the busy pointer.
void closeWhenBusy(TForm1 *form)
{
    static const worker::BusyHook closeWhileWaiting([form] {
        report("waiting", u"yes"_s);
        form->windowHandle()->close();
    });
}

// Enters the entry named modeFile and closes the window while that waits.
void enterAndClose(TForm1 *form)
{
    closeWhenBusy(form);
    const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
    const auto it =
        std::find_if(entries.begin(), entries.end(), [](const FolderEntry &entry) { return entry.text == modeFile; });
    if (it == entries.end())
        qFatal("no entry %s", qPrintable(modeFile));
    QAbstractItemView *list = form->DirectoryListBox1;
    list->setCurrentIndex(list->model()->index(int(it - entries.begin()), 0));
    QTest::keyClick(list, Qt::Key_Return);
}

void reportAndClose(TForm *form)
{
    report("title", form->windowTitle());
    report("application", QGuiApplication::applicationDisplayName());
    report("icon", QApplication::windowIcon().isNull() ? u"none"_s : u"set"_s);
    report("position", u"%1,%2"_s.arg(form->x()).arg(form->y()));
    report("client", u"%1x%2"_s.arg(form->width()).arg(form->height()));
    report("state", form->windowState() == Qt::WindowNoState ? u"normal"_s : u"other"_s);
    const QWidget *focus = QApplication::focusWidget();
    report("focus", focus ? focus->objectName() : QString());
    report("style", QApplication::style()->name());
    report("direction",
           directionText(QGuiApplication::layoutDirection()) + u' ' + directionText(form->layoutDirection()));
    if (mode == u"shot")
        report("saved", form->grab().save(modeFile, "PNG") ? u"yes"_s : u"no"_s);
    if (mode == u"save")
        pressTextButtonTwice(static_cast<TForm1 *>(form));
    if (mode == u"enter") {
        enterAndClose(static_cast<TForm1 *>(form));
        return;
    }
    if (mode == u"saveclose") {
        closeWhenBusy(static_cast<TForm1 *>(form));
        TSaveDialog::setNextAnswer(modeFile);
        static_cast<TForm1 *>(form)->BitBtn2->click();
        return;
    }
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
    if (argc >= 2)
        mode = QString::fromUtf8(argv[1]);
    if (argc >= 3)
        modeFile = QString::fromLocal8Bit(argv[2]);
    if (mode == u"show" || ((mode == u"shot" || mode == u"save") && argc >= 3))
        return runNorvale(argc, argv);
    if ((mode == u"enter" || mode == u"saveclose") && argc == 3) {
        const int code = runNorvale(argc, argv);
        report("exit", QString::number(code));
        return code;
    }
    if (mode == u"broken" && argc == 3) {
        const MessageBox::AutoAnswer boxes(QMessageBox::Ok);
        const int code = runNorvale(argc, argv, modeFile);
        report("boxes", QString::number(MessageBox::shownCount()));
        report("boxTitle", MessageBox::lastTitle());
        report("boxText", MessageBox::lastText());
        return code;
    }
    std::fprintf(stderr, "usage: %s show [ARG...] | shot FILE | save FILE | enter NAME | broken LAYOUT\n", argv[0]);
    return 2;
}
