// SPDX-License-Identifier: MIT
#include "app/Startup.h"

#include "app/Unit1.h"
#include "assets/NorvaleAssets.h"
#include "browse/core/CurrentFolder.h"
#include "browse/FileListBox.h"
#include "browse/FolderReadAhead.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/Dialogs.h"
#include "platform/Worker.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include <optional>

using namespace Qt::StringLiterals;

int runNorvale(int /*argc*/, char *argv[], const QString &layoutResource)
{
    // Qt takes the first thread that uses it for its main thread. The start
    // folder's read below uses Qt (it reads the mount table with QFile) and
    // may still be at work when QApplication is made, which would then run
    // its dialogs' timers on a thread Qt does not know: this thread comes first.
    QThread::currentThread();
    // Reading and sorting the start folder, for the file list and the folder
    // list, runs on a worker thread from the start, while Qt opens the
    // display and the window is built; it needs neither. A start folder that
    // cannot be named is left to the window, which reports it.
    std::optional<FolderReadAhead> readAhead;
    try {
        readAhead.emplace(currentFolder(), TFileListBox::defaultMask());
    } catch (const Exception &) {
    }
    const std::unique_ptr<QApplication> qtApp = openApplication(argv[0]);
    QApplication::setApplicationName(u"norvale"_s);
    QApplication::setDesktopFileName(u"norvale"_s);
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
    const int exitCode = app.Run([&app, &layoutResource, &readAhead] {
        initNorvaleAssets();
        app.setIcon(QIcon(u":/assets/mainicon.ico"_s));
        app.setTitle(u"Norvale"_s);
        TForm1 *form = app.CreateForm<TForm1>(layoutResource, readAhead ? &*readAhead : nullptr);
        form->setCaption(app.Title());
    });
    // Qt's font database must not be filled while the application object
    // goes; a window that failed early may leave it half done.
    fonts.result();
    return exitCode;
}
