// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

// Modal message boxes of the layer. Every box is counted and its title and
// text kept, for tests to read.
class MessageBox
{
public:
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);

    // For tests: while one lives, every box is answered with answer at once
    // instead of shown; boxes show again when it ends, so no test leaves it
    // behind. One at a time.
    class AutoAnswer
    {
    public:
        explicit AutoAnswer(QMessageBox::StandardButton answer);
        ~AutoAnswer();
        AutoAnswer(const AutoAnswer &) = delete;
        AutoAnswer &operator=(const AutoAnswer &) = delete;
    };

    // The title and text of the last box, shown or answered by the hook.
    static QString lastTitle();
    static QString lastText();
    static int shownCount();

private:
    static std::optional<QMessageBox::StandardButton> s_autoAnswer;
    static QString s_lastTitle;
    static QString s_lastText;
    static int s_count;
};
