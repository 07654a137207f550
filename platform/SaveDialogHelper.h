// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;

using namespace Qt::StringLiterals;

// The save dialog runs in a helper process of the program's own: Qt's file
// dialog looks paths up on its own thread (its completer, its side bar, its
// destructor waiting for its gatherer), and a share that stops answering
// would hold the window. The window hands the helper a request on its
// standard input, waits for the answer as for any other work, and kills the
// helper when the wait is given up.
namespace saveDialog {

// The request's fields, one JSON object.
namespace Field {
inline const QString Title = u"title"_s; // the dialog's title
inline const QString ApplicationTitle = u"applicationTitle"_s; // the program's title, for its boxes
inline const QString ApplicationName = u"applicationName"_s; // the program's name, its windows' class
inline const QString DesktopFile = u"desktopFile"_s; // the program's desktop entry, for task bars
inline const QString Icons = u"icons"_s; // the window's icon, one PNG in base 64 per size
inline const QString Filters = u"filters"_s; // "text (masks)" each
inline const QString FilterIndex = u"filterIndex"_s; // 0-based, the type chosen at first
inline const QString DefaultSuffix = u"defaultSuffix"_s;
inline const QString ConfirmOverwrite = u"confirmOverwrite"_s;
inline const QString Folder = u"folder"_s; // absolute; empty: the helper's own, "/"
inline const QString FileName = u"fileName"_s; // the name offered, without its folder
inline const QString Places = u"places"_s; // absolute folders for the side bar, after home
inline const QString TransientFor = u"transientFor"_s; // the X11 window id the dialog stands over, in decimal
inline const QString ScreenX = u"screenX"_s; // a point on the screen it opens on
inline const QString ScreenY = u"screenY"_s;
} // namespace Field

// What the helper writes on its standard output, one JSON object a line: on
// X11 first its dialog's window id (Window, in decimal), so that the window
// can have the display drop the dialog when it gives it up; then the answer,
// the last line, whose Path holds the chosen file in full, or is absent when
// the user cancelled.
namespace Answer {
inline const QString Window = u"window"_s;
inline const QString Path = u"path"_s;
} // namespace Answer

// The user's GTK bookmarks that name local folders, in their order, from the
// text of a bookmarks file: one "file://" URI a line with an optional label
// after a blank; other schemes and malformed lines are left out.
QStringList bookmarkedFolders(const QByteArray &bookmarks);

// Where the user's GTK bookmarks are: $XDG_CONFIG_HOME/gtk-3.0/bookmarks, or
// ~/.config/gtk-3.0/bookmarks. Only reads the environment.
QString bookmarksFile();

// The helper's whole run: reads the request from standard input, opens the
// application (setUpApplication), shows the dialog and writes the answer to
// standard output, then ends the process at once with 0, because the
// dialog's destructor may wait for a share. beforeShow, for tests, runs on
// the dialog just before it shows. Returns 1 without a display or a request.
int runHelper(char *programName, const std::function<void(QFileDialog &)> &beforeShow = {});

// The helper's application set-up, in one place: no history written for the
// user, the program's title and icon, Qt's texts in the user's language, and
// Alt with a letter that nothing claims typing nothing (AltLetters.h).
void setUpApplication(const QJsonObject &request);

} // namespace saveDialog
