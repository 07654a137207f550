// SPDX-License-Identifier: MIT
// Starts Norvale as its own program does, for tst_startup to watch from outside.
//   norvale_startup_helper show [ARG...]  the real layout; once the window is
//                                         up, reports what the user sees and
//                                         what Alt with a letter types in the
//                                         mask box, and closes it the way the
//                                         close box does.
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
//   norvale_startup_helper startwait      the same, every box answered: reads
//                                         lines on standard input on the
//                                         window's thread, "ping" reporting
//                                         pong=N, "escape" pressing Escape in
//                                         the window, "close" closing it with
//                                         the close box; once the busy pointer
//                                         shows, reports busy=POINTER,STATE
//                                         and shown=yes|no. Once a folder
//                                         has been read into the lists,
//                                         reports it,
//                                         the current directory, the first
//                                         drive, the drive shown and the boxes
//                                         and closes the window. Reports
//                                         exit=N before the program ends
//   norvale_startup_helper fillin FIRST FINAL  the same, once the window
//                                         has been shown, before its start
//                                         folder has been read: saves a
//                                         picture of it to FIRST and reports
//                                         the lists' places in it, then, once
//                                         the folder has been read, saves one
//                                         to FINAL and closes the window
//   norvale_startup_helper broken L       the layout L (a resource or a file);
//                                         the fatal box is recorded and
//                                         reported instead of shown
// Reports go to stdout as "key=value" lines; the exit code is Norvale's own.

#include "app/Startup.h"
#include "app/Unit1.h"
#include "browse/core/CurrentFolder.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/support/DialogDriver.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QSocketNotifier>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString mode;
QString modeFile;
QString secondFile;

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

// The window's thread answers each line of standard input as it comes.
void answerStandardInput(TForm1 *form)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [input, form, pings = 0]() mutable {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        for (const QByteArray &command : QByteArray(line, got).split('\n')) {
            if (command == "ping")
                report("pong", QString::number(++pings));
            else if (command == "escape")
                QTest::keyClick(form, Qt::Key_Escape);
            else if (command == "close")
                form->windowHandle()->close();
        }
    });
}

// Reports what the window waits with once the busy pointer shows.
void reportBusy(TForm1 *form)
{
    static const worker::BusyHook busy([form] {
        const QCursor *pointer = QGuiApplication::overrideCursor();
        const QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form);
        report("busy",
               u"%1,%2"_s.arg(pointer && pointer->shape() == Qt::WaitCursor ? u"wait"_s : u"other"_s,
                              window && window->state().busy ? u"busy"_s : u"idle"_s));
        report("shown", form->isVisible() && form->windowHandle()->isExposed() ? u"yes"_s : u"no"_s);
    });
}

// Reports the folder shown once there is one, then closes the window.
void reportStartFolder(TForm1 *form)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, form] {
        // The folder list may show where the start folder lies before it
        // has been read; the file list shows a folder once it has.
        if (form->FileListBox1->Directory().isEmpty())
            return;
        poll->stop();
        report("directory", form->DirectoryListBox1->Directory());
        report("fileListDirectory", form->FileListBox1->Directory());
        report("cwd", currentFolder());
        const QList<Volume> &drives = form->DriveComboBox1->Volumes();
        report("firstDrive", drives.isEmpty() ? QString() : drives.first().mountPoint);
        report("drive", form->DriveComboBox1->Drive());
        report("boxes", QString::number(MessageBox::shownCount()));
        report("boxText", MessageBox::lastText());
        form->windowHandle()->close();
    });
    poll->start(20);
}

QString rectText(const QRect &rect)
{
    return u"%1,%2,%3,%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The window as it shows first, where the start folder lies with its lists
// waiting, and as it shows once they have been read.
void pictureTheFillIn(TForm1 *form, const QString &final)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, form, final, first = true, seenRead = false]() mutable {
        // As the shot is taken: the window active, with the focus given.
        if (!form->windowHandle() || !form->windowHandle()->isExposed() || !form->isActiveWindow()
            || !QApplication::focusWidget())
            return;
        const bool read = !form->FileListBox1->Directory().isEmpty();
        if (first) {
            first = false;
            report("readFirst", read ? u"yes"_s : u"no"_s);
            report("first", form->grab().save(modeFile, "PNG") ? u"saved"_s : u"not saved"_s);
            report("placeShown", form->DirectoryListBox1->Directory());
            report("placeEntries", QString::number(form->DirectoryListBox1->Entries().size()));
            report("rowHeight", QString::number(form->DirectoryListBox1->sizeHintForRow(0)));
            for (QAbstractItemView *list : {static_cast<QAbstractItemView *>(form->DirectoryListBox1),
                                            static_cast<QAbstractItemView *>(form->FileListBox1)}) {
                const QRect frame(list->mapTo(form, QPoint(0, 0)), list->size());
                const QRect rows(list->viewport()->mapTo(form, QPoint(0, 0)), list->viewport()->size());
                report(list == form->DirectoryListBox1 ? "folderList" : "fileList", rectText(frame));
                report(list == form->DirectoryListBox1 ? "folderRows" : "fileRows", rectText(rows));
            }
        }
        // The lists lay their rows out, and show their scroll bars, in the
        // message loop after the folder has been read: one more turn.
        if (!read || !std::exchange(seenRead, true))
            return;
        poll->stop();
        report("final", form->grab().save(final, "PNG") ? u"saved"_s : u"not saved"_s);
        form->windowHandle()->close();
    });
    poll->start(5);
}

// Alt+I, Alt+C and Alt+O, which users try for the buttons, typed into the
// mask box; reports what the box then holds.
void reportAltLettersInTheMask(TForm1 *form)
{
    form->Edit1->setFocus();
    for (const Qt::Key key : {Qt::Key_I, Qt::Key_C, Qt::Key_O})
        QTest::keyClick(form->Edit1, key, Qt::AltModifier);
    report("maskAfterAltLetters", form->Edit1->text());
}

void reportAndClose(TForm *form)
{
    report("title", form->windowTitle());
    report("application", QGuiApplication::applicationDisplayName());
    report("icon", QApplication::windowIcon().isNull() ? u"none"_s : u"set"_s);
    QStringList iconSizes;
    for (const QSize &size : QApplication::windowIcon().availableSizes())
        iconSizes << u"%1x%2"_s.arg(size.width()).arg(size.height());
    iconSizes.removeDuplicates();
    report("iconSizes", iconSizes.join(u' '));
    report("position", u"%1,%2"_s.arg(form->x()).arg(form->y()));
    report("client", u"%1x%2"_s.arg(form->width()).arg(form->height()));
    report("state", form->windowState() == Qt::WindowNoState ? u"normal"_s : u"other"_s);
    const QWidget *focus = QApplication::focusWidget();
    report("focus", focus ? focus->objectName() : QString());
    report("style", QApplication::style()->name());
    report("direction",
           directionText(QGuiApplication::layoutDirection()) + u' ' + directionText(form->layoutDirection()));
    if (mode == u"show")
        reportAltLettersInTheMask(static_cast<TForm1 *>(form));
    if (mode == u"shot")
        report("saved", form->grab().save(modeFile, "PNG") ? u"yes"_s : u"no"_s);
    if (mode == u"save")
        pressTextButtonTwice(static_cast<TForm1 *>(form));
    if (mode == u"enter") {
        enterAndClose(static_cast<TForm1 *>(form));
        return;
    }
    if (mode == u"startwait") {
        reportStartFolder(static_cast<TForm1 *>(form));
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
    // The caret shows steadily in every picture.
    if (mode == u"shot" || mode == u"fillin")
        QApplication::setCursorFlashTime(0);
    if (mode == u"fillin") {
        QTimer::singleShot(0, qApp, [] {
            auto *form = static_cast<TForm1 *>(Application ? Application->MainForm() : nullptr);
            if (!form)
                qFatal("no window to watch");
            pictureTheFillIn(form, secondFile);
        });
        return;
    }
    if (mode == u"startwait") {
        // Before the window is built: the start folder's wait may come first.
        QTimer::singleShot(0, qApp, [] {
            auto *form = static_cast<TForm1 *>(Application ? Application->MainForm() : nullptr);
            if (!form)
                qFatal("no window to watch");
            answerStandardInput(form);
            reportBusy(form);
        });
    }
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
    if (argc >= 4)
        secondFile = QString::fromLocal8Bit(argv[3]);
    if (mode == u"show" || ((mode == u"shot" || mode == u"save") && argc >= 3))
        return runNorvale(argc, argv);
    if (mode == u"fillin" && argc == 4)
        return runNorvale(argc, argv);
    if (mode == u"startwait" && argc == 2) {
        const MessageBox::AutoAnswer boxes(QMessageBox::Ok);
        const int code = runNorvale(argc, argv);
        report("exit", QString::number(code));
        return code;
    }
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
    std::fprintf(stderr,
                 "usage: %s show [ARG...] | shot FILE | save FILE | enter NAME | saveclose FILE | startwait | fillin "
                 "FIRST FINAL | "
                 "broken LAYOUT\n",
                 argv[0]);
    return 2;
}
