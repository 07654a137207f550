// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

// Modal message boxes of the layer. Tests set the next answer, so that the
// box is recorded instead of shown and the answer is returned at once.
class MessageBox
{
public:
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    static void clearNextAnswer();
    // The title and text of the last box, shown or answered by the hook.
    static QString lastTitle();
    static QString lastText();
    static int shownCount();

private:
    static std::optional<QMessageBox::StandardButton> s_nextAnswer;
    static QString s_lastTitle;
    static QString s_lastText;
    static int s_count;
};
