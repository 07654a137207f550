#include "Startup.h"

#include "Application.h"
#include "CurrentFolder.h"
#include "FileListBox.h"
#include "NorvaleAssets.h"
#include "Unit1.h"
#include "Worker.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int runNorvale(int argc, char *argv[], const QString &layoutResource)
{
    QApplication qtApp(argc, argv);
    // Reading and sorting the start folder, and filling the font database,
    // run on worker threads while the window is built.
    const FileListReadAhead readAhead(CurrentFolder(), TFileListBox::defaultMask());
    QApplication::setApplicationName(QStringLiteral("norvale"));
    QApplication::setDesktopFileName(QStringLiteral("norvale"));
    // The platform's own texts, such as the save dialog's, in the user's language.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    TApplication app;
    const WorkerTask<void> fonts(loadFontDatabase);
    return app.Run([&app, &layoutResource] {
        initNorvaleAssets();
        app.setIcon(QIcon(QStringLiteral(":/assets/mainicon.ico")));
        app.setTitle(QStringLiteral("Norvale"));
        TForm1 *form = app.CreateForm<TForm1>(layoutResource);
        form->setCaption(app.Title());
    });
}
