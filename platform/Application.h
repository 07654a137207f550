// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QApplication;
class TForm;

// Qt's application object for a program that has no options: Qt is given the
// program's name alone, so its own options (-reverse, -style, -geometry...)
// change nothing, while its environment variables still apply. Where no
// display can be opened, one line on standard error says so and the process
// ends with exit code 1, instead of Qt's abort. Call once, first.
std::unique_ptr<QApplication> openApplication(char *programName);

// The application object: title (also the caption of the error box),
// icon, main window and message loop. One per process, reachable as
// Application.
class TApplication : public QObject
{
    Q_OBJECT

public:
    // Needs a QApplication already constructed.
    TApplication();
    ~TApplication() override;

    QString Title() const { return m_title; }
    void setTitle(const QString &title);
    QIcon Icon() const { return m_icon; }
    void setIcon(const QIcon &icon);

    TForm *MainForm() const { return m_mainForm; }

    // The first form created becomes the main window.
    template <class T, class... Args>
    T *CreateForm(Args &&...args)
    {
        auto *form = new T(std::forward<Args>(args)...);
        if (!m_mainForm)
            m_mainForm = form;
        return form;
    }

    // Runs set-up (title, forms), shows the main window, runs shown, then the
    // message loop. A failure during set-up or shown is shown in the error
    // box (Guard.h) and gives 1; a window closed during a wait in shown
    // (EAbort) closes once the loop runs, which then ends as after a close.
    int Run(const std::function<void()> &setUp, const std::function<void()> &shown = {});

private:
    QString m_title;
    QIcon m_icon;
    TForm *m_mainForm = nullptr;
};

extern TApplication *Application;

// Has fontconfig read its configuration and its caches of the system's
// fonts, which needs no display. For a worker thread to run before Qt opens
// the display, which takes about as long; Qt's font database then builds on
// what it has read.
void readFontConfiguration();
// Fills the system's font database, which the first text shown needs; takes
// longer than anything else in building a window. Thread-safe, for a worker
// thread to run while the window is built; needs the application object.
void loadFontDatabase();
