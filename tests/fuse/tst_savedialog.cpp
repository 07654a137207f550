// SPDX-License-Identifier: MIT
// The save dialog of the real window, run in its helper process and driven
// like a user: typed, chosen or confirmed into a share that does not answer
// (the test's FUSE file system holding its look-ups), the window goes on
// answering and Escape ends the dialog at once with nothing written; the
// side bar offers home, the drives and the user's GTK bookmarks, a bookmark
// on a held share holding nothing; Ctrl+H shows hidden files; the dialog
// writes nothing under HOME and leaves the bookmarks as they were.

#include "app/Unit1.h"
#include "platform/MessageBox.h"
#include "platform/SaveDialogHelper.h"
#include "platform/Worker.h"
#include "tests/support/BlockingFs.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// True only when the file opens, every byte is accepted and the flush succeeds. Empty bytes still
// create the file, since a write of 0 bytes returns 0, which equals the size; init makes its two
// empty files that way.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// An unreadable file yields a marker instead of empty bytes, so it can't compare equal to a file
// that is merely empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every path under folder, hidden ones too, with its size and time of change.
QStringList treeOf(const QString &folder)
{
    QStringList tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A subfolder's own time of change is part of its entry, so a file made and removed again
        // inside it can still show as a difference.
        tree << u"%1 %2 %3"_s.arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so two trees can be compared only once sorted.
    tree.sort();
    return tree;
}

// Counts the paint events a widget gets.
class PaintCount : public QObject
{
public:
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, which therefore still paints. Only
    // events of the object the filter is installed on are counted, not those of its children.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Where the user's typing leads into the share.
enum class Into { Typed, Chosen, Confirmed };

} // namespace

// The fixture lives for the whole run, while the folders, the share and the window are made anew
// by init for every data row and taken down by cleanup. A row may therefore change the
// environment, block the share or set a file name without touching the next one.
class TestSaveDialog : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    // Holds home, local and the temporary folder, so it has to outlast the share and the window
    // that work with them; cleanup drops it last.
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<BlockingFs> fs;
    std::unique_ptr<TForm1> form;
    QString home;
    QString local;
    // The count of boxes runs on across tests, so each test compares with the value taken here
    // instead of with 0.
    int boxesBefore = 0;
    // The environment each case changes, given back before its folders go.
    const QByteArray outerHome = qgetenv("HOME");
    // qgetenv gives empty bytes for an unset variable, which is why cleanup unsets TMPDIR again
    // when this is empty.
    const QByteArray outerTmpDir = qgetenv("TMPDIR");

    void openWindow()
    {
        QVERIFY(QDir::setCurrent(local));
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!BlockingFs::deviceAvailable())
            QSKIP("/dev/fuse is absent: this machine offers no FUSE file systems");
        fixture.emplace();
    }

    void cleanupTestCase() { fixture.reset(); }

    // The environment is changed before anything is started that could inherit it, and the window
    // opens last, when the folders, the share and the box count are ready.
    void init()
    {
        // A home, a temporary folder and a folder to list of the test's own:
        // the dialog's helper runs with them.
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        home = scratch->filePath(u"home"_s);
        local = scratch->filePath(u"local"_s);
        for (const QString &folder : {home, local, scratch->filePath(u"tmp"_s)})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(local + u"/shown.txt"_s, {}));
        QVERIFY(writeFile(local + u"/.hidden.txt"_s, {}));
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TMPDIR", QFile::encodeName(scratch->filePath(u"tmp"_s)));
        // With this variable unset, the configuration folder falls back to .config under the
        // test's HOME; the one row that needs the variable sets it itself.
        qunsetenv("XDG_CONFIG_HOME");
        fs = std::make_unique<BlockingFs>();
        QVERIFY2(fs->mount({u"share/"_s, u"share/a.txt"_s}), qPrintable(fs->errorString()));
        boxesBefore = MessageBox::shownCount();
        openWindow();
    }

    // The order matters: the share goes first to free the held calls, then the workers run out,
    // then the window goes. The current folder leaves local before scratch deletes it.
    void cleanup()
    {
        // Ends every call still held, so that no helper or worker outlives the test.
        fs.reset();
        QTRY_COMPARE(worker::running(), 0);
        form.reset();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        qputenv("HOME", outerHome);
        if (outerTmpDir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", outerTmpDir);
        scratch.reset();
    }

    void heldShareLeavesTheWindowAnswering_data()
    {
        QTest::addColumn<Into>("into");
        QTest::newRow("a folder of the share typed") << Into::Typed;
        QTest::newRow("a folder of the share chosen") << Into::Chosen;
        QTest::newRow("a name in the share confirmed") << Into::Confirmed;
    }

    // The click returns only when the dialog has ended, so the probe has to run from the busy hook
    // in the meantime. The checks come twice, once while the share still holds the look-up and
    // once after its release, to catch a late answer that writes a file or raises a box.
    void heldShareLeavesTheWindowAnswering()
    {
        QFETCH(Into, into);
        const QString share = fs->path(u"share"_s);
        QStringList script;
        // With the share at /m/share, the three scripts are "type /m/share/", "name /m/share" and
        // "name /m/share/liste".
        switch (into) {
        case Into::Typed:
            script << u"type "_s + share + u'/';
            break;
        case Into::Chosen:
            script << u"name "_s + share;
            break;
        case Into::Confirmed:
            script << u"name "_s + share + u"/liste"_s;
            break;
        }
        const DialogDriver driver(script);
        // Blocked only now, after init has opened the window, so that the first look-up held is
        // one the dialog causes.
        QVERIFY2(fs->block(u"share"_s, BlockingFs::Lookup | BlockingFs::ReadDir), qPrintable(fs->errorString()));
        PaintCount paints;
        form->installEventFilter(&paints);
        // A failed check inside the hook leaves only the hook, and a hook that never ran would
        // fail nothing. This flag, set after the repaint was seen, makes both cases fail the test.
        bool answeredWhileHeld = false;
        const worker::BusyHook busy([&] {
            // The probe runs on the window's thread while the helper waits
            // on the share.
            QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Lookup), qPrintable(fs->errorString()));
            // Paints that came before the probe don't count: only one beyond this number shows
            // that the window's thread still handles events.
            const int count = paints.count;
            form->update();
            QTRY_VERIFY(paints.count > count);
            answeredWhileHeld = true;
            QTest::keyClick(form.get(), Qt::Key_Escape);
        });
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(answeredWhileHeld);
        // Ended at once: the share still holds the helper's look-up.
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Lookup, 0), qPrintable(fs->errorString()));
        QCOMPARE(MessageBox::shownCount(), boxesBefore);
        QCOMPARE(form->SaveDialog1->FileName(), QString());

        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QTRY_COMPARE(worker::running(), 0);
        QCOMPARE(QDir(share).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"a.txt"_s});
        QCOMPARE(QDir(local).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{u".hidden.txt"_s, u"shown.txt"_s}));
        QCOMPARE(MessageBox::shownCount(), boxesBefore);
    }

    void escapeOrCancelWritesNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("Annuler") << u"cancel"_s;
        QTest::newRow("Escape") << u"escape"_s;
    }

    // A file name is set beforehand, so the test also sees that giving up leaves the earlier name
    // in place.
    void escapeOrCancelWritesNothing()
    {
        QFETCH(QString, step);
        const QString target = local + u"/liste.txt"_s;
        form->SaveDialog1->setFileName(target);
        const QStringList before = treeOf(home) + treeOf(local);
        const DialogDriver driver({u"folder "_s + local, u"entry shown.txt"_s, step});
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        // Checked first, because the comparisons below expect no change and would hold just as
        // well if the script had got nowhere.
        QCOMPARE(driver.reported(u"stuck"_s), QStringList());
        QCOMPARE(form->SaveDialog1->FileName(), target);
        QCOMPARE(treeOf(home) + treeOf(local), before);
        QCOMPARE(MessageBox::shownCount(), boxesBefore);
    }

    void placesAreOffered_data()
    {
        QTest::addColumn<bool>("underXdgConfigHome");
        QTest::addColumn<bool>("bookmarkOnHeldShare");
        QTest::newRow("bookmarks under HOME") << false << false;
        QTest::newRow("bookmarks under XDG_CONFIG_HOME") << true << false;
        QTest::newRow("a bookmark on a share that does not answer") << false << true;
    }

    void placesAreOffered()
    {
        QFETCH(bool, underXdgConfigHome);
        QFETCH(bool, bookmarkOnHeldShare);
        const QString config = underXdgConfigHome ? scratch->filePath(u"config"_s) : home + u"/.config"_s;
        if (underXdgConfigHome)
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        QVERIFY(QDir().mkpath(config + u"/gtk-3.0"_s));
        // Blanks and accents in the name make the bookmark percent-encoded, so the folder is
        // offered only if the dialog decodes it.
        const QString marked = scratch->filePath(u"marqué à part"_s);
        QVERIFY(QDir().mkpath(marked));
        const QString share = fs->path(u"share"_s);
        QByteArray bookmarks = QUrl::fromLocalFile(marked).toEncoded() + " Marqué\nsftp://example.org/srv\n";
        if (bookmarkOnHeldShare) {
            // The held share comes before the other bookmarks, so the marked folder must still be
            // offered after one that gets no answer.
            bookmarks = QUrl::fromLocalFile(share).toEncoded() + '\n' + bookmarks;
            QVERIFY2(fs->block(u"share"_s, BlockingFs::Lookup), qPrintable(fs->errorString()));
        }
        const QString bookmarksFile = config + u"/gtk-3.0/bookmarks"_s;
        QVERIFY(writeFile(bookmarksFile, bookmarks));
        // Taken after the bookmarks file is written, which in the rows under HOME belongs to this
        // tree.
        const QStringList homeBefore = treeOf(home);
        const QString drive = form->DriveComboBox1->Volumes().constFirst().mountPoint;

        const DialogDriver driver(
            {u"place "_s + home, u"place "_s + drive, u"place "_s + marked, u"report"_s, u"cancel"_s});
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(driver.reported(u"stuck"_s), QStringList());
        const QStringList places = driver.reported(u"place"_s);
        for (const QString &place : {home, drive, marked})
            QVERIFY2(places.contains(place), qPrintable(places.join(u", "_s)));
        QVERIFY2(!places.contains(share), qPrintable(places.join(u", "_s)));
        // Under XDG_CONFIG_HOME the file lies outside home, where the tree comparison below would
        // not see a change to it.
        QCOMPARE(readAll(bookmarksFile), bookmarks);
        QCOMPARE(treeOf(home), homeBefore);
        QCOMPARE(MessageBox::shownCount(), boxesBefore);
    }

    void ctrlHShowsHiddenFiles()
    {
        form->SaveDialog1->setFileName(local + u"/liste.txt"_s);
        const DialogDriver driver({u"folder "_s + local, u"entry shown.txt"_s, u"report"_s, u"hidden"_s,
                                   u"entry .hidden.txt"_s, u"report"_s, u"cancel"_s});
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(driver.reported(u"stuck"_s), QStringList());
        const QStringList reports = driver.reported(u"files"_s);
        // Stops the test here if a report is missing, before reports[1] is read.
        QCOMPARE(reports.size(), 2);
        // The names come joined by a slash, which no file name can contain:
        // ".hidden.txt/shown.txt" splits into exactly two names.
        QCOMPARE(reports[0].split(u'/'), QStringList{u"shown.txt"_s});
        QCOMPARE(reports[1].split(u'/'), (QStringList{u".hidden.txt"_s, u"shown.txt"_s}));
        QCOMPARE(MessageBox::shownCount(), boxesBefore);
    }

    // Alt+I, Alt+C and Alt+O, which users try for the window's buttons, type
    // nothing into the name box.
    void altLettersTypeNothingInTheNameBox()
    {
        form->SaveDialog1->setFileName(local + u"/liste.txt"_s);
        // The letters are sent after "liste" is typed, so any that reached the box would show up
        // in the reported name.
        const DialogDriver driver({u"folder "_s + local, u"type liste"_s, u"alt ico"_s, u"report"_s, u"cancel"_s});
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(driver.reported(u"stuck"_s), QStringList());
        QCOMPARE(driver.reported(u"name"_s), QStringList{u"liste"_s});
        QCOMPARE(MessageBox::shownCount(), boxesBefore);
    }

    void bookmarkedFolders_data()
    {
        QTest::addColumn<QByteArray>("bookmarks");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("a folder with its label")
            << QByteArray("file:///srv/docs Documents\n") << QStringList{u"/srv/docs"_s};
        // %20 becomes a blank and %C3%A9, two bytes of UTF-8, becomes one é.
        QTest::newRow("encoded blanks and accents")
            << QByteArray("file:///home/u/Mes%20ann%C3%A9es\n") << QStringList{u"/home/u/Mes années"_s};
        QTest::newRow("other schemes and hosts left out")
            << QByteArray("sftp://srv/x\nsmb://srv/share Partage\nfile://other/srv\nfile:///a\n")
            << QStringList{u"/a"_s};
        QTest::newRow("empty and broken lines")
            << QByteArray("\n   \nfile://\nnot a uri\nfile:///b/\n") << QStringList{u"/b"_s};
    }

    // Calls the parser directly on bytes, so the folders named in the rows need not exist.
    void bookmarkedFolders()
    {
        QFETCH(QByteArray, bookmarks);
        QFETCH(QStringList, folders);
        QCOMPARE(saveDialog::bookmarkedFolders(bookmarks), folders);
    }
};

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
