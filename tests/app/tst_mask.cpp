// SPDX-License-Identifier: MIT
// The mask entry box, its "Ok" button and the file-type list in the real
// window, driven with the keyboard and the mouse as a user would.
#include "app/Unit1.h"
#include "platform/MessageBox.h"
#include "platform/ScreenScale.h"
#include "tests/listing/CapturedJobs.h"
#include "tests/support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The two names with an outer blank show whether a mask is trimmed, and d.TXT shows whether
// capitals matter in a match.
const QStringList AllNames{u" lead.txt"_s, u"a.txt"_s, u"b.exe"_s, u"c.doc"_s, u"d.TXT"_s, u"tail.txt "_s};
// What *.txt is expected to list: d.TXT belongs because case is ignored, " lead.txt" because the
// star also takes a blank. "tail.txt " is left out, since its last character is a blank and not
// the final t of the pattern.
const QStringList TxtNames{u" lead.txt"_s, u"a.txt"_s, u"d.TXT"_s};
const QStringList ExeNames{u"b.exe"_s};

// Takes its list by value, so the caller's order stays as it was. Comparing two sorted lists
// checks which names are there without depending on the order of the file list.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The window in a folder of its own, shown and active, so that the focus
// moves as it does on a desktop.
class MaskWindow
{
public:
    // The order matters: the files must exist and the folder must be current before the form is
    // built, because the form lists the current directory from the start. The spy is attached
    // after that, so the read made during construction is not counted and reads() starts at 0.
    explicit MaskWindow(const QString &layout = u":/app/Unit1.json"_s)
    {
        for (const QString &name : AllNames) {
            QFile file(m_dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(file.fileName()));
        }
        QDir::setCurrent(m_dir.path());
        m_form = std::make_unique<TForm1>(layout);
        m_reads = std::make_unique<QSignalSpy>(m_form->FileListBox1, &TFileListBox::itemsRead);
        m_form->show();
        m_form->activateWindow();
    }

    // To be checked before any step is run: keys go to the focus widget, and there is none until
    // the window is active.
    bool ready() { return QTest::qWaitForWindowActive(m_form.get()); }
    TForm1 &form() { return *m_form; }
    QString folder() const { return m_dir.path(); }
    int reads() const { return int(m_reads->count()); }
    // A QVERIFY that fails in a helper returns from that helper alone. The test function goes on
    // unless it asks QTest::currentTestFailed(), as steps() does.
    void removeFolder() { QVERIFY(QDir(m_dir.path()).removeRecursively()); }

    // A click at the middle of a component's place on the window: it goes to
    // whatever control is on top there.
    void clickAt(QWidget *component)
    {
        // geometry() is relative to the parent, so the component has to be a direct child of the
        // window for this spot to be right. childAt() then finds the deepest visible widget there:
        // for "click SpeedButton1" while the box is wide, that is Edit1.
        const QPoint spot = component->geometry().center();
        QWidget *hit = m_form->childAt(spot);
        QVERIFY(hit);
        // The position has to be in the coordinates of the widget that was hit, which need not be
        // the component asked for.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(m_form.get(), spot));
    }

    // Opens the file-type list with a click and clicks one of its entries.
    void choose(int entry)
    {
        TFilterComboBox *list = m_form->FilterComboBox1;
        QTest::mousePress(list, Qt::LeftButton);
        QTest::mouseRelease(list, Qt::LeftButton);
        QAbstractItemView *view = list->view();
        // The list may open a moment after the click, and the rectangle of an entry is needed from
        // the list as laid out on the screen.
        QTRY_VERIFY(view->isVisible());
        const QPoint item = view->visualRect(view->model()->index(entry, 0)).center();
        // The opened list takes a release that follows its opening as fast as
        // a double click for the end of the opening click; a user is slower.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseMove(view->viewport(), item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
        QTRY_VERIFY(!view->isVisible());
    }

    // A key goes to the opened list while there is one, as on a desktop.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // The focus widget of the application can still be the closed combo box while its list is
        // open, so an open popup is asked first.
        QWidget *popup = QApplication::activePopupWidget();
        QWidget *focus = popup ? popup->focusWidget() : QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    }

    // The mouse over an entry of the opened file-type list. It comes from a
    // pixel away: Qt drops a move to where the mouse already is.
    void hover(int entry)
    {
        QAbstractItemView *view = m_form->FilterComboBox1->view();
        QVERIFY(view->isVisible());
        const QPoint spot = view->visualRect(view->model()->index(entry, 0)).center();
        QTest::mouseMove(view->viewport(), spot - QPoint(1, 1));
        QTest::mouseMove(view->viewport(), spot);
        // Waits until the view has taken up the move, so that a following step such as "escape"
        // meets the highlighted entry.
        QTRY_COMPARE(view->currentIndex().row(), entry);
    }

    // Replaces the box's whole text by typing, as the user does after
    // selecting it.
    void type(const QString &text)
    {
        // The box must already have the focus, because Ctrl+A goes to the focus widget while the
        // text goes straight to Edit1. An empty text would send no keys and leave the old text
        // standing, merely selected.
        QCOMPARE(QApplication::focusWidget(), m_form->Edit1);
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_form->Edit1, text);
    }

    // Runs one step written as a verb, a blank and an argument, such as "click Edit1" or "choose
    // 2"; entries are counted from 0. Failures are recorded in the running test, not returned, so
    // a caller that wants to stop must ask QTest::currentTestFailed().
    void run(const QString &step)
    {
        const QString verb = step.section(u' ', 0, 0);
        // Exactly one blank is skipped, and the rest is kept untrimmed. "type  *.txt" with two
        // blanks has a verb of 4 characters, so mid(5) gives " *.txt" with its leading blank. A
        // step without an argument, such as "tab", gives an empty string.
        const QString argument = step.mid(verb.size() + 1);
        if (verb == u"click") {
            auto *component = m_form->findChild<QWidget *>(argument);
            QVERIFY2(component, qPrintable(argument));
            clickAt(component);
        } else if (verb == u"type") {
            type(argument);
        } else if (verb == u"tab") {
            key(Qt::Key_Tab);
        } else if (verb == u"down") {
            key(Qt::Key_Down);
        } else if (verb == u"up") {
            key(Qt::Key_Up);
        } else if (verb == u"open") {
            // Alt+Down opens the list without changing the choice, whereas a plain Down on the
            // closed list would choose the next entry.
            key(Qt::Key_Down, Qt::AltModifier);
            QTRY_VERIFY(m_form->FilterComboBox1->view()->isVisible());
        } else if (verb == u"return") {
            key(Qt::Key_Return);
            QTRY_VERIFY(!m_form->FilterComboBox1->view()->isVisible());
        } else if (verb == u"escape") {
            key(Qt::Key_Escape);
            QTRY_VERIFY(!m_form->FilterComboBox1->view()->isVisible());
        } else if (verb == u"hover") {
            hover(argument.toInt());
        } else if (verb == u"choose") {
            choose(argument.toInt());
        } else if (verb == u"remove-folder") {
            removeFolder();
        } else {
            // Without this a misspelt verb would do nothing, and a row that expects no change
            // would pass.
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }

private:
    // Members are destroyed in reverse order: first the spy, then the form, and last the folder,
    // which therefore outlives the window that lists it.
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<QSignalSpy> m_reads;
};

} // namespace

class TestMask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void steps_data();
    void steps();
    void errorWhileTheListIsOpen();
    void tabSelectsWholeTextSoTypingReplacesIt();
    void okButtonLeavesTheFocusInTheBox();
    void typedMaskIsWrittenByTextButton();
    void typedMaskIsPrinted();
    void okSelectsTheEntryOfTheStoredFilter_data();
    void okSelectsTheEntryOfTheStoredFilter();

private:
    // Shared by all tests from initTestCase() to cleanupTestCase(). A test that changes how it
    // treats message boxes has to set that back for the ones that follow.
    std::optional<WindowFixture> m_fixture;
    // A member rather than a local, so that the folder handed to the CUPS client settings is still
    // there when a later test prints.
    QTemporaryDir m_home;
    QString m_jobs;
};

void TestMask::initTestCase()
{
    m_fixture.emplace();

    const QString socket = qEnvironmentVariable("CUPS_SERVER");
    QVERIFY2(socket.endsWith(u"/cups.sock"_s), "CUPS_SERVER must name the socket of the test daemon");
    useCupsClientEnvironment(socket, m_home.path());
    // The jobs folder stands beside the socket: "/run/t/cups.sock" loses its last 9 characters and
    // becomes "/run/t/jobs". The check above for "/cups.sock" with its slash makes sure that the
    // part left over ends in a slash.
    m_jobs = socket.chopped(u"cups.sock"_s.size()) + u"jobs"_s;
}

void TestMask::cleanupTestCase()
{
    m_fixture.reset();
}

// Each row gives the steps and then the state expected after the last one: the text of the box,
// whether it has its full width, the mask of the file list, the index in the file-type list (0 for
// *.*, 1 for *.txt, 2 for *.exe), the names listed, the reads since the window was built, and the
// error text, empty when no box may appear.
void TestMask::steps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("message");

    const QString all = u"*.*"_s;
    QTest::newRow("start-up") << QStringList{} << all << true << all << 0 << AllNames << 0 << QString();
    QTest::newRow("click in the box") << QStringList{u"click Edit1"_s} << all << false << all << 0 << AllNames << 0
                                      << QString();
    // At the start the box is wide and covers the button, so this click lands in the box and
    // narrows it, just as a click on Edit1 does.
    QTest::newRow("click on the covered Ok spot goes to the box")
        << QStringList{u"click SpeedButton1"_s} << all << false << all << 0 << AllNames << 0 << QString();
    QTest::newRow("typing narrows, the mask waits") << QStringList{u"click Edit1"_s, u"type *.txt"_s} << u"*.txt"_s
                                                    << false << all << 0 << AllNames << 0 << QString();
    QTest::newRow("typing then Ok") << QStringList{u"click Edit1"_s, u"type *.txt"_s, u"click SpeedButton1"_s}
                                    << u"*.txt"_s << true << u"*.txt"_s << 1 << TxtNames << 1 << QString();
    // Leaving the box applies the typed text as "Ok" does, and selects the matching entry too.
    QTest::newRow("typing then Tab") << QStringList{u"click Edit1"_s, u"type *.exe"_s, u"tab"_s} << u"*.exe"_s << true
                                     << u"*.exe"_s << 2 << ExeNames << 1 << QString();
    // No entry has the mask *.doc, so the file-type list stays at 0 although the file list is
    // filtered.
    QTest::newRow("typing then a click on the file list")
        << QStringList{u"click Edit1"_s, u"type *.doc"_s, u"click FileListBox1"_s} << u"*.doc"_s << true << u"*.doc"_s
        << 0 << QStringList{u"c.doc"_s} << 1 << QString();
    // The second "Ok" reads the folder again, since *.TXT differs from the stored *.txt, but the
    // same names match and entry 1 stays selected.
    QTest::newRow("capitals while the mask is *.txt")
        << QStringList{u"click Edit1"_s, u"type *.txt"_s, u"click SpeedButton1"_s,
                       u"click Edit1"_s, u"type *.TXT"_s, u"click SpeedButton1"_s}
        << u"*.TXT"_s << true << u"*.TXT"_s << 1 << TxtNames << 2 << QString();
    QTest::newRow("leading blank") << QStringList{u"click Edit1"_s, u"type  *.txt"_s, u"click SpeedButton1"_s}
                                   << u" *.txt"_s << true << u" *.txt"_s << 0 << QStringList{u" lead.txt"_s} << 1
                                   << QString();
    QTest::newRow("trailing blank") << QStringList{u"click Edit1"_s, u"type *.txt "_s, u"click SpeedButton1"_s}
                                    << u"*.txt "_s << true << u"*.txt "_s << 0 << QStringList{u"tail.txt "_s} << 1
                                    << QString();
    QTest::newRow("two patterns") << QStringList{u"click Edit1"_s, u"type *.txt;*.exe"_s, u"click SpeedButton1"_s}
                                  << u"*.txt;*.exe"_s << true << u"*.txt;*.exe"_s << 0 << TxtNames + ExeNames << 1
                                  << QString();
    // From the file list, the first Tab reaches the file-type list, the second the box and the
    // third leaves it. The text was not changed, so leaving causes no read.
    QTest::newRow("Tab in and out") << QStringList{u"click FileListBox1"_s, u"tab"_s, u"tab"_s, u"tab"_s} << all << true
                                    << all << 0 << AllNames << 0 << QString();
    QTest::newRow("click in the box, then Tab out")
        << QStringList{u"click Edit1"_s, u"tab"_s} << all << true << all << 0 << AllNames << 0 << QString();
    // The mask is already *.txt at the second "Ok", so the count stays at 1.
    QTest::newRow("Ok, then in view again, Ok again")
        << QStringList{u"click Edit1"_s, u"type *.txt"_s, u"click SpeedButton1"_s, u"click Edit1"_s,
                       u"click SpeedButton1"_s}
        << u"*.txt"_s << true << u"*.txt"_s << 1 << TxtNames << 1 << QString();
    QTest::newRow("choosing Applications while the box shows *.*")
        << QStringList{u"choose 2"_s} << u"*.exe"_s << false << u"*.exe"_s << 2 << ExeNames << 1 << QString();
    QTest::newRow("choosing from the box, which is left first")
        << QStringList{u"click Edit1"_s, u"choose 2"_s} << u"*.exe"_s << false << u"*.exe"_s << 2 << ExeNames << 1
        << QString();
    QTest::newRow("arrow key on the closed list")
        << QStringList{u"click FileListBox1"_s, u"tab"_s, u"down"_s} << u"*.txt"_s << false << u"*.txt"_s << 1
        << TxtNames << 1 << QString();
    // On the closed list each arrow key applies its entry at once: *.txt and then *.exe, hence two
    // reads.
    QTest::newRow("two arrow keys") << QStringList{u"click FileListBox1"_s, u"tab"_s, u"down"_s, u"down"_s}
                                    << u"*.exe"_s << false << u"*.exe"_s << 2 << ExeNames << 2 << QString();
    QTest::newRow("arrow key on the opened list")
        << QStringList{u"click FileListBox1"_s, u"tab"_s, u"open"_s, u"down"_s} << u"*.txt"_s << false << u"*.txt"_s
        << 1 << TxtNames << 1 << QString();
    // Both arrow keys have already applied their entries while the list was open, so Return closes
    // it without a third read.
    QTest::newRow("arrow keys on the opened list, then Return")
        << QStringList{u"click FileListBox1"_s, u"tab"_s, u"open"_s, u"down"_s, u"down"_s, u"return"_s} << u"*.exe"_s
        << false << u"*.exe"_s << 2 << ExeNames << 2 << QString();
    // The read for *.txt and the one for *.* both count. The box ends narrow although its text is
    // the same as at the start, because a choice that takes effect narrows it.
    QTest::newRow("down and up again on the opened list")
        << QStringList{u"click FileListBox1"_s, u"tab"_s, u"open"_s, u"down"_s, u"up"_s, u"return"_s} << all << false
        << all << 0 << AllNames << 2 << QString();
    QTest::newRow("the mouse over the opened list only highlights")
        << QStringList{u"click FileListBox1"_s, u"tab"_s, u"open"_s, u"hover 2"_s, u"escape"_s} << all << true << all
        << 0 << AllNames << 0 << QString();
    // Opening the list takes the focus from the box, which applies *.exe, selects entry 2 and
    // makes the one read. Choosing entry 2 then finds its mask already stored, so there is no
    // second read and the box stays wide.
    QTest::newRow("choosing the entry of the typed mask")
        << QStringList{u"click Edit1"_s, u"type *.exe"_s, u"choose 2"_s} << u"*.exe"_s << true << u"*.exe"_s << 2
        << ExeNames << 1 << QString();
    QTest::newRow("choosing the entry shown, mask equal")
        << QStringList{u"click Edit1"_s, u"type *.txt"_s, u"click SpeedButton1"_s, u"choose 1"_s} << u"*.txt"_s << true
        << u"*.txt"_s << 1 << TxtNames << 1 << QString();
    // The stored *.TXT and the entry's *.txt are compared with their case, so choosing the entry
    // already selected still applies it: reads for *.txt, *.TXT and *.txt again make 3, and the
    // box takes the lower-case text.
    QTest::newRow("choosing the entry shown, mask in capitals")
        << QStringList{u"click Edit1"_s, u"type *.txt"_s, u"click SpeedButton1"_s,
                       u"click Edit1"_s, u"type *.TXT"_s, u"click SpeedButton1"_s,
                       u"choose 1"_s}
        << u"*.txt"_s << false << u"*.txt"_s << 1 << TxtNames << 3 << QString();
    // The mask is stored before the read fails. The names and the selected entry stay as they
    // were, and the failed read is not counted.
    QTest::newRow("folder removed, then Ok")
        << QStringList{u"click Edit1"_s, u"type *.txt"_s, u"remove-folder"_s, u"click SpeedButton1"_s} << u"*.txt"_s
        << true << u"*.txt"_s << 0 << AllNames << 0 << u"Fichier introuvable."_s;
    // Here the selected entry does move to 2, because the user's choice made it so, while the box
    // keeps *.* and its width.
    QTest::newRow("folder removed, then a choice") << QStringList{u"remove-folder"_s, u"choose 2"_s} << all << true
                                                   << u"*.exe"_s << 2 << AllNames << 0 << u"Fichier introuvable."_s;
}

void TestMask::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(bool, wide);
    QFETCH(QString, mask);
    QFETCH(int, entry);
    QFETCH(QStringList, names);
    QFETCH(int, reads);
    QFETCH(QString, message);

    MaskWindow window;
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    // The count runs on through all rows of the program, so just the difference is compared below.
    const int boxesBefore = MessageBox::shownCount();
    for (const QString &step : std::as_const(steps)) {
        window.run(step);
        // A failed check inside run() ends that call alone; without this the remaining steps would
        // run on a window in the wrong state.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(u"at step \""_s + step + u'"'));
    }

    QCOMPARE(form.Edit1->text(), text);
    QCOMPARE(form.Edit1->width(), toScreen(wide ? 169 : 137));
    QCOMPARE(form.FileListBox1->Mask(), mask);
    QCOMPARE(form.FilterComboBox1->currentIndex(), entry);
    QCOMPARE(form.FilterComboBox1->currentText(), form.FilterComboBox1->itemText(entry));
    // The names are compared without regard to order, which the rows do not lay down.
    QCOMPARE(sorted(form.FileListBox1->Items().toStringList()), sorted(names));
    QCOMPARE(window.reads(), reads);
    QCOMPARE(MessageBox::shownCount() - boxesBefore, message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(MessageBox::lastText(), message);
        QCOMPARE(MessageBox::lastTitle(), u"Norvale"_s);
    }
    // The "Ok" button is in view exactly while the box is narrow.
    const QPoint okSpot = form.SpeedButton1->geometry().center();
    QCOMPARE(form.childAt(okSpot) == form.SpeedButton1, !wide);
}

// An arrow key in the opened list whose choice fails (the folder is gone):
// the error box closes the list, as any window that takes the activation
// does; the mask is stored all the same, the box keeps its text.
void TestMask::errorWhileTheListIsOpen()
{
    MaskWindow window;
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    for (const QString &step : {u"click FileListBox1"_s, u"tab"_s, u"open"_s})
        window.run(step);
    window.removeFolder();
    // The box has to be really on the screen here, since what it does to the opened list is the
    // thing under test.
    m_fixture->showBoxes();
    QString text;
    // Starts as true, so that the test fails if the timer never meets a box.
    bool listOpen = true;
    QTimer answer;
    // The key step does not return while the modal box is up, so the box is answered from a timer
    // that fires in the meantime. It looks every 20 ms and does nothing until a visible message
    // box is found.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop();
        text = box->text();
        // Has to be read before the click on Ok, while the box is still shown.
        listOpen = form.FilterComboBox1->view()->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(20);
    window.run(u"down"_s);
    // Set back before the comparisons: a failing one returns at once and would leave the shared
    // fixture showing boxes to the tests that follow.
    m_fixture->answerBoxes();

    QCOMPARE(text, u"Fichier introuvable."_s);
    QVERIFY(!listOpen);
    QVERIFY(!form.FilterComboBox1->view()->isVisible());
    QCOMPARE(form.FilterComboBox1->currentIndex(), 1);
    QCOMPARE(form.FileListBox1->Mask(), u"*.txt"_s);
    QCOMPARE(form.Edit1->text(), u"*.*"_s);
    QCOMPARE(sorted(form.FileListBox1->Items().toStringList()), sorted(AllNames));
}

void TestMask::tabSelectsWholeTextSoTypingReplacesIt()
{
    MaskWindow window;
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    window.run(u"click FileListBox1"_s);
    window.run(u"tab"_s);
    window.run(u"tab"_s);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QCOMPARE(form.Edit1->selectedText(), u"*.*"_s);
    // Entering with Tab leaves the box wide, unlike a click; the first typed character narrows it.
    QCOMPARE(form.Edit1->width(), toScreen(169));

    // Typed without Ctrl+A on purpose: the text is replaced just because Tab selected all of it.
    // With the cursor at the end instead, the box would hold "*.**.exe".
    QTest::keyClicks(form.Edit1, u"*.exe"_s);
    QCOMPARE(form.Edit1->text(), u"*.exe"_s);
    QCOMPARE(form.Edit1->width(), toScreen(137));
    QCOMPARE(form.FileListBox1->Mask(), u"*.*"_s);
}

void TestMask::okButtonLeavesTheFocusInTheBox()
{
    MaskWindow window;
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    window.run(u"click Edit1"_s);
    window.run(u"type *.txt"_s);
    window.run(u"click SpeedButton1"_s);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QCOMPARE(form.FileListBox1->Mask(), u"*.txt"_s);

    // Still in the box: typing goes on there, and leaving it applies the new text.
    window.run(u"type *.exe"_s);
    window.run(u"tab"_s);
    QCOMPARE(form.FileListBox1->Mask(), u"*.exe"_s);
    // One read for "Ok" with *.txt and one for leaving the box with *.exe.
    QCOMPARE(window.reads(), 2);
}

void TestMask::typedMaskIsWrittenByTextButton()
{
    MaskWindow window;
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    QTemporaryDir out;
    const QString path = out.filePath(u"listing.txt"_s);
    // The answer must be in place before the button is clicked, since the dialog is asked for
    // during that click.
    TSaveDialog::setNextAnswer(path);

    window.run(u"click Edit1"_s);
    window.run(u"type *.txt"_s);
    // "Ok" is not pressed: the click takes the focus from the box, and that applies the mask
    // before the listing is written.
    window.run(u"click BitBtn2"_s);
    TSaveDialog::clearNextAnswer();

    QCOMPARE(form.FileListBox1->Mask(), u"*.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QStringList written;
    // The names start at the third line. Splitting at the line feed would turn one at the end of
    // the file into an extra empty entry, so the comparison also checks that the last name has
    // none after it.
    for (qsizetype i = 2; i < lines.size(); ++i)
        written << QString::fromLatin1(lines[i]).remove(u'\r');
    // Unsorted, so the file must have the names in the order of the file list; the sorted
    // comparison then checks that they are the right ones.
    QCOMPARE(written, form.FileListBox1->Items().toStringList());
    QCOMPARE(sorted(written), sorted(TxtNames));
}

void TestMask::typedMaskIsPrinted()
{
    MaskWindow window;
    QVERIFY(window.ready());
    // The folder may already hold jobs, so the new one is recognised by the count going up by one.
    const qsizetype before = capturedJobs(m_jobs).size();

    window.run(u"click Edit1"_s);
    window.run(u"type *.exe"_s);
    window.run(u"click BitBtn1"_s);

    QCOMPARE(window.form().FileListBox1->Mask(), u"*.exe"_s);
    QVERIFY(waitForJobs(m_jobs, before + 1));
    const QStringList jobs = capturedJobs(m_jobs);
    QCOMPARE(jobs.size(), before + 1);
    QStringList printed;
    for (const PdfWord &word : pdfWords(jobs.last()))
        printed << word.text;
    QVERIFY2(printed.contains(u"b.exe"_s), qPrintable(printed.join(u' ')));
    // The comparison is with whole words, and these two names would be printed if the old mask *.*
    // were still in force.
    QVERIFY(!printed.contains(u"a.txt"_s));
    QVERIFY(!printed.contains(u"c.doc"_s));
}

// "Ok" selects the file-type entry whose mask is the text typed, as the
// stored layout lists them: here in another order, with another mask.
void TestMask::okSelectsTheEntryOfTheStoredFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("entry");
    QTest::newRow("middle entry") << u"*.*"_s << 1;
    QTest::newRow("last entry") << u"*.txt"_s << 2;
    // In the changed layout the entries are *.doc, *.* and *.txt, so *.exe matches none and the
    // list stays at its first entry.
    QTest::newRow("no entry: the previous stays") << u"*.exe"_s << 0;
}

void TestMask::okSelectsTheEntryOfTheStoredFilter()
{
    QFETCH(QString, typed);
    QFETCH(int, entry);
    QFile stored(u":/app/Unit1.json"_s);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray filter = "Tous les fichiers (*.*)|*.*|Fichiers texte (*.txt)|*.txt|Applications (*.exe)|*.exe";
    QByteArray layout = stored.readAll();
    // QByteArray::replace() does nothing when the text is absent, so without this check the window
    // would be tested with the usual order of entries.
    QVERIFY(layout.contains(filter));
    layout.replace(filter, "Documents (*.doc)|*.doc|Tous les fichiers (*.*)|*.*|Fichiers texte (*.txt)|*.txt");
    QTemporaryDir layoutFolder;
    QFile changed(layoutFolder.filePath(u"Unit1.json"_s));
    QVERIFY(changed.open(QIODevice::WriteOnly));
    QCOMPARE(changed.write(layout), layout.size());
    // Closing writes out what is still buffered; the window reads the file by its name right
    // after.
    changed.close();

    MaskWindow window(changed.fileName());
    QVERIFY(window.ready());
    window.run(u"click Edit1"_s);
    window.run(u"type "_s + typed);
    window.run(u"click SpeedButton1"_s);
    QCOMPARE(window.form().FileListBox1->Mask(), typed);
    QCOMPARE(window.form().FilterComboBox1->currentIndex(), entry);
}

QTEST_MAIN(TestMask)
#include "tst_mask.moc"
