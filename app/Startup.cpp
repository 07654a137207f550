// SPDX-License-Identifier: MIT
#include "app/Startup.h"

#include "app/Unit1.h"
#include "assets/NorvaleAssets.h"
#include "browse/core/CurrentFolder.h"
#include "browse/FileListBox.h"
#include "browse/FolderReadAhead.h"
#include "platform/AltLetters.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/Dialogs.h"
#include "platform/Worker.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// The stored icon, with the pictures that the package installs for the
// desktop's icon theme, so that task bars and window switchers pick the size
// they show instead of enlarging 32 pixels.
QIcon windowIcon()
{
    QIcon icon(u":/assets/mainicon.ico"_s);
    for (const int size : {NORVALE_ICON_SIZES})
        icon.addFile(u":/assets/icon-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

} // namespace

int runNorvale(int /*argc*/, char *argv[], const QString &layoutResource)
{
    // Qt takes the first thread that uses it for its main thread. The start
    // folder's read below uses Qt (it reads the mount table with QFile) and
    // may still be at work when QApplication is made, which would then run
    // its dialogs' timers on a thread Qt does not know: this thread comes first.
    QThread::currentThread();
    // The start folder is named and read, for the file list and the folder
    // list, on a worker thread from the start, while Qt opens the display and
    // the window is built; it needs neither. Naming it is part of the read: a
    // share that does not answer holds even that.
    FolderReadAhead startFolder(TFileListBox::defaultMask());
    const std::unique_ptr<QApplication> qtApp = openApplication(argv[0]);
    QApplication::setApplicationName(u"norvale"_s);
    QApplication::setDesktopFileName(u"norvale"_s);
    // Alt+I, Alt+C, Alt+O, tried for the buttons, type nothing into the mask
    // box or the save dialog's name box.
    ignoreUnclaimedAltLetters(*qtApp);
    // The platform's own texts, such as the save dialog's, in the user's language.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    // The window's texts are French: it reads left to right, whatever
    // direction the user's language would give the application.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    // The save dialog's helper where the package installs it, else beside
    // the program as in the build tree.
    const QString programFolder = QCoreApplication::applicationDirPath();
    TSaveDialog::setHelperPrograms({programFolder + u'/' + QStringLiteral(NORVALE_SAVE_DIALOG_FROM_PROGRAM),
                                    programFolder + u"/norvale-save-dialog"_s});
    TApplication app;
    // The font database is filled on another worker.
    WorkerTask<void> fonts(loadFontDatabase);
    TForm1 *form = nullptr;
    bool startShown = false;
    const auto setUp = [&] {
        initNorvaleAssets();
        app.setIcon(windowIcon());
        app.setTitle(u"Norvale"_s);
        form = app.CreateForm<TForm1>(layoutResource, &startFolder);
        form->setCaption(app.Title());
        // A start folder read by the time a wait would turn the pointer busy
        // is in the window's first frame, so the lists never jump; a later
        // one is waited for in the window.
        if (startFolder.endedWithin(worker::BusyAfter)) {
            startShown = true;
            form->showStartFolder();
        }
    };
    const int exitCode = app.Run(setUp, [&] {
        if (!startShown)
            form->showStartFolder();
    });
    // Qt's font database must not be filled while the application object
    // goes; a window that failed early may leave it half done.
    fonts.result();
    return exitCode;
}
