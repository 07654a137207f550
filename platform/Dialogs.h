// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/FontSpec.h"

#include <QObject>
#include <QStringList>

#include <optional>

Q_DECLARE_METATYPE(TFontSpec)

// Holds a font for the program's use; the dialog itself is never shown.
class TFontDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TFontSpec Font MEMBER m_font)
    Q_PROPERTY(int MinFontSize MEMBER m_minFontSize)
    Q_PROPERTY(int MaxFontSize MEMBER m_maxFontSize)

public:
    using QObject::QObject;

    TFontSpec Font() const { return m_font; }

private:
    TFontSpec m_font;
    int m_minFontSize = 0;
    int m_maxFontSize = 0;
};

// The save-file dialog: modal, with its file types, the extension added to a
// bare name, a question before an existing file is replaced, and the file
// name confirmed last time offered again. It is Qt's own dialog, on the
// active window's screen, centred, a third of the free height from the top;
// it writes no history of its own into the user's settings. Its side bar
// offers the home folder, the places given and the user's GTK bookmarks;
// Ctrl+H shows or hides hidden files.
//
// The dialog runs in a helper program (platform/SaveDialogHelper.h), which
// the window waits for as for any other work (worker::waitFor): the window
// paints and keeps typed keys, and Escape in it ends the dialog at once as a
// cancel, killing the helper, which a share that does not answer may keep
// in the kernel a while longer without a file of its own.
class TSaveDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DefaultExt MEMBER m_defaultExt)
    Q_PROPERTY(QString Filter MEMBER m_filter)
    Q_PROPERTY(int FilterIndex MEMBER m_filterIndex)
    Q_PROPERTY(QStringList Options MEMBER m_options)
    Q_PROPERTY(QString Title MEMBER m_title)
    Q_PROPERTY(QString InitialDir MEMBER m_initialDir)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)

public:
    using QObject::QObject;

    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // True when the user confirmed a name, which FileName then holds in full.
    // Throws Exception(Messages::saveDialogFailed) when the helper cannot be
    // run or ends without an answer, and EAbort when the window is closed
    // during the dialog.
    bool Execute();

    // Folders the side bar offers after the home folder, absolute.
    void setPlaces(const QStringList &folders) { m_places = folders; }

    // The name filters of the Filter text ("text|mask|text|mask"), each
    // "text (masks)"; the dialog shows the text alone.
    QStringList nameFilters() const;
    // The full path for a name the user typed, with DefaultExt added to a
    // name without an extension.
    QString completedName(const QString &chosen) const;

    // For tests: the next Execute(), that one only, answers with this path
    // (nullopt: cancel) without showing the dialog; lastOfferedName() then
    // tells the name it would have offered. Execute() takes the hook back.
    static void setNextAnswer(std::optional<QString> path);
    static void clearNextAnswer();
    static QString lastOfferedName();

    // The helper program, the first of these paths that can be run; the
    // program sets them up once at its start, tests point at their build.
    static void setHelperPrograms(const QStringList &paths);

private:
    // Runs the helper and waits for it; nullopt when the user cancelled.
    std::optional<QString> askUser() const;

    QString m_defaultExt;
    QString m_filter;
    int m_filterIndex = 1;
    QStringList m_options;
    QString m_title;
    QString m_initialDir;
    QString m_fileName;
    QStringList m_places;

    static QStringList s_helperPrograms;
    static bool s_hooked;
    static std::optional<QString> s_nextAnswer;
    static QString s_lastOffered;
};
