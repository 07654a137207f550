// SPDX-License-Identifier: MIT
#include "platform/MessageBox.h"

#include "platform/Modal.h"

#include <QAbstractButton>
#include <QApplication>

namespace {

// A modal box that opens while a mouse press is on its way to a button (the
// press moved the focus, and leaving the old control failed) takes the
// release: the button would then stay drawn down. Called as such a box
// closes, lets go of every button still down once the press has arrived,
// without a click.
void releaseButtonsLeftDown()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (QGuiApplication::mouseButtons() != Qt::NoButton)
                return;
            const QList<QWidget *> widgets = QApplication::allWidgets();
            for (QWidget *widget : widgets) {
                if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isDown())
                    button->setDown(false);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

std::optional<QMessageBox::StandardButton> MessageBox::s_autoAnswer;
QString MessageBox::s_lastTitle;
QString MessageBox::s_lastText;
int MessageBox::s_count = 0;

QMessageBox::StandardButton MessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    s_lastTitle = title;
    s_lastText = text;
    ++s_count;
    if (s_autoAnswer)
        return *s_autoAnswer;
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    // Screen readers that read an alert by its name and description, not its
    // labels (Orca 48), still say what went wrong.
    box.setAccessibleDescription(text);
    const auto answer = static_cast<QMessageBox::StandardButton>(execModal(box));
    releaseButtonsLeftDown();
    return answer;
}

MessageBox::AutoAnswer::AutoAnswer(QMessageBox::StandardButton answer)
{
    Q_ASSERT(!s_autoAnswer);
    s_autoAnswer = answer;
}

MessageBox::AutoAnswer::~AutoAnswer()
{
    s_autoAnswer.reset();
}

QString MessageBox::lastTitle()
{
    return s_lastTitle;
}
QString MessageBox::lastText()
{
    return s_lastText;
}
int MessageBox::shownCount()
{
    return s_count;
}
