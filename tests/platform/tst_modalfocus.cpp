// SPDX-License-Identifier: MIT
// A modal box or dialog that closes gives the keyboard back to the window it
// was opened over. Run on an X display with no window manager, where nothing
// else does: X hands the focus of a closing window to the root window, and
// keys would then reach no window at all, as when a window manager's own
// hand-back is lost.

#include "platform/MessageBox.h"
#include "platform/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Presses a key on the modal window once it has the focus.
void pressOnModal(Qt::Key key)
{
    QTimer::singleShot(0, qApp, [key] {
        QWidget *modal = nullptr;
        const auto focused = [&modal] {
            modal = QApplication::activeModalWidget();
            return modal && modal->isActiveWindow();
        };
        if (!QTest::qWaitFor(focused, 10000))
            qFatal("the modal window never had the focus");
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, key);
    });
}

} // namespace

class TestModalFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void errorBox();
    void dialog();

private:
    void checkKeyboardBack();

    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_edit = nullptr;
};

void TestModalFocus::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void TestModalFocus::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->addWidget(new QLineEdit(m_window.get()));
    m_edit = new QLineEdit(m_window.get());
    layout->addWidget(m_edit);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
}

void TestModalFocus::cleanup()
{
    m_window.reset();
}

void TestModalFocus::checkKeyboardBack()
{
    QVERIFY2(QTest::qWaitForWindowActive(m_window.get(), 5000), "the window never had the keyboard back");
    QCOMPARE(QGuiApplication::focusWindow(), m_window->windowHandle());
    QCOMPARE(QApplication::focusWidget(), m_edit);
}

void TestModalFocus::errorBox()
{
    pressOnModal(Qt::Key_Return);
    QCOMPARE(MessageBox::critical(m_window.get(), u"Norvale"_s, u"Opération abandonnée"_s), QMessageBox::Ok);
    checkKeyboardBack();
}

void TestModalFocus::dialog()
{
    QDialog dialog(m_window.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    pressOnModal(Qt::Key_Escape);
    QCOMPARE(execModal(dialog), int(QDialog::Rejected));
    checkKeyboardBack();
}

QTEST_MAIN(TestModalFocus)
#include "tst_modalfocus.moc"
