// SPDX-License-Identifier: MIT
// The save dialog's helper as the tests run it: the program's own helper run
// (platform/SaveDialogHelper.h), driven like a user by the script that
// tests/support/DialogDriver.h hands over, one step a line, each tried every
// 20 ms until it can act:
//   type TEXT    types TEXT into the name box, replacing what it holds
//   name TEXT    the same, then Return
//   folder PATH  waits until the dialog shows the folder PATH
//   place PATH   waits until the side bar offers PATH
//   entry NAME   waits until the file list shows NAME
//   hidden       presses Ctrl+H
//   alt LETTERS  presses Alt with each of LETTERS in the name box
//   report       writes the dialog's folder, name box, places (one a line),
//                the files it shows (joined by "/"), its file types (by
//                "|"), frame and screen ("x,y wxh") and direction
//   no           answers No to the question box, writing its text
//   cancel       presses "Annuler"
//   escape       presses Escape
// What it writes goes to the report file, one "key=value" a line.
#include "platform/SaveDialogHelper.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

struct Step
{
    QString verb;
    QString argument;
};

QList<Step> readScript(const QString &path)
{
    QList<Step> steps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no dialog script at %s", qPrintable(path));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(u' ');
        steps.append({line.left(blank), blank < 0 ? QString() : line.mid(blank + 1)});
    }
    return steps;
}

QStringList shownFiles(QFileDialog &dialog)
{
    QStringList names;
    auto *view = dialog.findChild<QListView *>(u"listView"_s);
    if (!view || !view->model())
        return names;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    return names;
}

class Driver : public QObject
{
public:
    Driver(QFileDialog &dialog, QList<Step> steps, const QString &report)
        : QObject(&dialog), m_dialog(dialog), m_steps(std::move(steps)), m_report(report)
    {
        if (!m_report.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            qFatal("cannot write the dialog report %s", qPrintable(report));
        schedule();
    }

private:
    void write(const QString &key, const QString &value) { m_report.write((key + u'=' + value + u'\n').toUtf8()); }

    // Whether the name box has the keyboard, asking for it when it has not.
    bool nameBoxFocused()
    {
        auto *box = m_dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
        if (!box || QApplication::activeModalWidget() != &m_dialog)
            return false;
        if (!m_dialog.isActiveWindow()) {
            m_dialog.activateWindow();
            return false;
        }
        if (QApplication::focusWidget() != box) {
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        return true;
    }

    bool typeName(const QString &text, bool enter)
    {
        if (!nameBoxFocused())
            return false;
        QWidget *keyboard = nullptr;
        QTest::keyClick(keyboard, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(keyboard, text);
        if (enter)
            QTest::keyClick(keyboard, Qt::Key_Return);
        return true;
    }

    bool pressAltWith(const QString &letters)
    {
        if (!nameBoxFocused())
            return false;
        QWidget *keyboard = nullptr;
        for (const QChar letter : letters)
            QTest::keyClick(keyboard, letter.toLatin1(), Qt::AltModifier);
        return true;
    }

    bool act(const Step &step)
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (step.verb == u"type" || step.verb == u"name")
            return typeName(step.argument, step.verb == u"name");
        if (step.verb == u"folder")
            return m_dialog.directory().absolutePath() == step.argument;
        if (step.verb == u"place")
            return m_dialog.sidebarUrls().contains(QUrl::fromLocalFile(step.argument));
        if (step.verb == u"entry")
            return shownFiles(m_dialog).contains(step.argument);
        if (step.verb == u"alt")
            return pressAltWith(step.argument);
        if (step.verb == u"hidden") {
            if (modal != &m_dialog || !m_dialog.isActiveWindow())
                return false;
            QWidget *keyboard = nullptr;
            QTest::keyClick(keyboard, Qt::Key_H, Qt::ControlModifier);
            return true;
        }
        if (step.verb == u"report") {
            auto *box = m_dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
            write(u"folder"_s, m_dialog.directory().absolutePath());
            write(u"name"_s, box ? box->text() : QString());
            for (const QUrl &url : m_dialog.sidebarUrls())
                write(u"place"_s, url.toLocalFile());
            write(u"files"_s, shownFiles(m_dialog).join(u'/'));
            QStringList types;
            if (const auto *typeList = m_dialog.findChild<QComboBox *>(u"fileTypeCombo"_s)) {
                for (int i = 0; i < typeList->count(); ++i)
                    types << typeList->itemText(i);
            }
            write(u"types"_s, types.join(u'|'));
            const QRect frame = m_dialog.frameGeometry();
            const QRect screen = m_dialog.screen()->availableGeometry();
            write(u"frame"_s, u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
            write(u"screen"_s,
                  u"%1,%2 %3x%4"_s.arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height()));
            write(u"direction"_s, m_dialog.layoutDirection() == Qt::LeftToRight ? u"ltr"_s : u"rtl"_s);
            return true;
        }
        if (step.verb == u"no") {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            write(u"question"_s, box->text());
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            return true;
        }
        if (step.verb == u"cancel") {
            if (modal != &m_dialog)
                return false;
            QTest::mouseClick(m_dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            return true;
        }
        if (step.verb == u"escape") {
            if (modal != &m_dialog || !m_dialog.isActiveWindow())
                return false;
            QWidget *keyboard = nullptr;
            QTest::keyClick(keyboard, Qt::Key_Escape);
            return true;
        }
        qFatal("unknown dialog step %s", qPrintable(step.verb));
    }

    // A timer of its own for each tick: Qt does not fire a timer again while
    // its previous timeout still runs, inside a box the step opened.
    void schedule() { QTimer::singleShot(20, this, &Driver::tick); }

    void tick()
    {
        schedule();
        // A step may open a modal box and wait inside it: the next step then
        // runs in there, so the step counts as done before it acts.
        if (m_next < m_steps.size()) {
            const qsizetype step = m_next++;
            if (act(m_steps[step])) {
                m_waited = 0;
                return;
            }
            m_next = step;
        }
        if (++m_waited > 1500) {
            // A step that never comes to act, or a dialog still open once
            // every step ran, ends the dialog, so the test fails instead of
            // hanging.
            write(u"stuck"_s, m_next < m_steps.size() ? m_steps[m_next].verb : u"end"_s);
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                modal->reject();
            m_dialog.reject();
        }
    }

    QFileDialog &m_dialog;
    QList<Step> m_steps;
    QFile m_report;
    qsizetype m_next = 0;
    int m_waited = 0;
};

} // namespace

int main(int, char *argv[])
{
    const QString script = qEnvironmentVariable("NORVALE_DIALOG_SCRIPT");
    const QString report = qEnvironmentVariable("NORVALE_DIALOG_REPORT");
    return saveDialog::runHelper(argv[0], [&](QFileDialog &dialog) { new Driver(dialog, readScript(script), report); });
}
