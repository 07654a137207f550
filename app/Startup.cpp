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
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QThread>
#include <QTranslator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The pictures of the window's icon: the stored icon's, then those that the
// package installs for the desktop's icon theme in the sizes the stored one
// lacks, so that task bars and window switchers pick the size they show
// instead of enlarging 32 pixels. Decoded as images, which a worker may do
// while the window's thread builds the window, and in the formats their
// suffixes name, so that no other image plug-in is loaded.
QList<QImage> windowIconPictures()
{
    QList<QImage> pictures;
    // Of two pictures of one size in the stored icon, the one of more colours.
    const auto depthOf = [](const QImage &picture) { return picture.text(u"_q_icoOrigDepth"_s).toInt(); };
    QImageReader stored(u":/assets/mainicon.ico"_s, "ico");
    do {
        const QImage picture = stored.read();
        if (picture.isNull())
            break;
        const auto same = std::find_if(pictures.begin(), pictures.end(),
                                       [&](const QImage &known) { return known.size() == picture.size(); });
        if (same == pictures.end())
            pictures.append(picture);
        else if (depthOf(picture) > depthOf(*same))
            *same = picture;
    } while (stored.jumpToNextImage());
    for (const int size : {NORVALE_ICON_SIZES}) {
        const auto same = std::find_if(pictures.cbegin(), pictures.cend(),
                                       [&](const QImage &known) { return known.size() == QSize(size, size); });
        if (same != pictures.cend())
            continue;
        const QImage picture(u":/assets/icon-%1.png"_s.arg(size), "png");
        if (!picture.isNull())
            pictures.append(picture);
    }
    return pictures;
}

QIcon iconOf(const QList<QImage> &pictures)
{
    QIcon icon;
    for (const QImage &picture : pictures)
        icon.addPixmap(QPixmap::fromImage(picture));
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
    // So is fontconfig's configuration, the first half of the fonts' set-up.
    WorkerTask<void> fontConfiguration(readFontConfiguration);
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
    // The font database is filled on another worker, and the icon's pictures
    // decoded on a third, while the window is built.
    WorkerTask<void> fonts(loadFontDatabase);
    initNorvaleAssets();
    WorkerTask<QList<QImage>> iconPictures(windowIconPictures);
    TForm1 *form = nullptr;
    bool startShown = false;
    bool iconTaken = false;
    const auto setUp = [&] {
        app.setTitle(u"Norvale"_s);
        form = app.CreateForm<TForm1>(layoutResource, &startFolder);
        form->setCaption(app.Title());
        // A start folder read by the time the window is built is in its first
        // frame. A larger one, or one on a share that is slow or does not
        // answer, is waited for in the window: the first frame shows where
        // the folder lies, once it is named, and its subfolders and files
        // fill in below when they have been read.
        if (startFolder.endedWithin(std::chrono::milliseconds(0))) {
            startShown = true;
            form->showStartFolder();
        } else {
            form->showStartPlace();
        }
    };
    const int exitCode = app.Run(setUp, [&] {
        // Once the window's first frame is drawn: the icon of every size is a
        // third of a megabyte for the display to take, which would hold the
        // window and its first frame back. Window managers and task bars
        // follow a window's icon as it changes.
        form->afterFirstFrame(worker::BusyAfter, [&] {
            iconTaken = true;
            app.setIcon(iconOf(iconPictures.result()));
        });
        if (!startShown)
            form->showStartFolder();
    });
    // Qt's font database must not be filled while the application object
    // goes; a window that failed early may leave it half done.
    fontConfiguration.result();
    // Nor may the icon's pictures be decoded then, which a window that failed
    // or closed before its first frame leaves to do: Qt's ICO reader paints.
    if (!iconTaken)
        iconPictures.result();
    fonts.result();
    return exitCode;
}
