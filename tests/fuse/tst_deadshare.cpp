// SPDX-License-Identifier: MIT
// The real window on a share that does not answer (the test's FUSE file
// system holding a call): the window paints while it waits, Escape gives the
// wait up with a box and everything as it was, a late answer changes
// nothing, an answer in time gives what a local folder gives, keys typed
// meanwhile are applied after it in order, closing the window during the
// wait ends the program with 0, a move the share holds holds no later one
// and cannot undo it when it returns, the process's current directory stays
// the folder shown, and a dead share mounted elsewhere, or a mount whose
// source lies on one, does not hold start-up; a gvfs share is a network
// drive, and one that does not answer does not hold the list.

#include "app/Unit1.h"
#include "browse/core/CurrentFolder.h"
#include "browse/core/FolderReader.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/support/BlockingFs.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Before QApplication starts its threads: the window's drive list follows the
// mount table, and Shown holds a drive's index.
[[maybe_unused]] const bool OwnMountTable = enterPrivateMountNamespace();

// What the window and the process show of the folder they are in.
struct Shown
{
    QString directory;
    QString fileListDirectory;
    QString currentFolder;
    QString label;
    QStringList entries;
    QStringList files;
    QString mask;
    int filter = -1;
    int drive = -1;

    friend bool operator==(const Shown &, const Shown &) = default;
};

char *toString(const Shown &shown)
{
    return qstrdup(qPrintable(u"%1 | %2 | cwd %3 | label %4 | entries %5 | files %6 | mask %7 | filter %8 | drive %9"_s
                                  .arg(shown.directory, shown.fileListDirectory, shown.currentFolder, shown.label,
                                       shown.entries.join(u','), shown.files.join(u','), shown.mask)
                                  .arg(shown.filter)
                                  .arg(shown.drive)));
}

Shown shownBy(const TForm1 &form)
{
    Shown shown{form.DirectoryListBox1->Directory(),
                form.FileListBox1->Directory(),
                currentFolder(),
                form.Label2->Caption(),
                {},
                form.FileListBox1->Items().toStringList(),
                form.FileListBox1->Mask(),
                form.FilterComboBox1->currentIndex(),
                form.DriveComboBox1->currentIndex()};
    for (const FolderEntry &entry : form.DirectoryListBox1->Entries())
        shown.entries << entry.text;
    return shown;
}

// Counts the paint events a widget gets.
class PaintCount : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Presses Escape should the window's thread still wait on something once a
// share has had all the time it may take to answer: a move held by the share
// then fails the case instead of holding it.
class EscapeIfStillWaiting
{
public:
    explicit EscapeIfStillWaiting(QWidget *target)
    {
        m_timer.setSingleShot(true);
        m_timer.callOnTimeout([this, target] {
            fired = true;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        m_timer.start(BlockingFs::answerTimeoutMs);
    }

    bool fired = false;

private:
    QTimer m_timer;
};

// Runs its arguments with a /dev of its own that holds /dev/disk/by-label/Root,
// a link to a node of the root file system's device.
const QString WithALabel = uR"(dev=$(mktemp -d)
mount -t tmpfs -o mode=755 norvale-dev "$dev"
cp -a --one-file-system /dev/. "$dev"/
for sub in pts shm mqueue; do
    if mountpoint -q "/dev/$sub"; then mount --rbind "/dev/$sub" "$dev/$sub"; fi
done
mkdir -p "$dev/disk/by-label"
mknod "$dev/norvale-root" b $(stat -c '%Hd %Ld' /)
ln -s ../../norvale-root "$dev/disk/by-label/Root"
mount --rbind "$dev" /dev
exec "$@")"_s;

// What the user does that waits on the share.
enum class Gesture { enterFolder, TypedMask, ChosenFilter, ChangeDrive, Save };

} // namespace

class TestDeadShare : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    std::unique_ptr<BlockingFs> fs;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QTemporaryDir> local;
    int boxesBefore = 0;

    int boxesShown() const { return MessageBox::shownCount() - boxesBefore; }

    void openWindow(const QString &folder)
    {
        QVERIFY(QDir::setCurrent(folder));
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // The first entry named text, at depth when one is given: a folder's
    // name may also be the name of one of its parents ("/tmp/.../tmp").
    void selectEntry(const QString &text, std::optional<int> depth = std::nullopt)
    {
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].text == text && (!depth || entries[i].depth == *depth)) {
                QAbstractItemView *list = form->DirectoryListBox1;
                list->setFocus();
                list->setCurrentIndex(list->model()->index(int(i), 0));
                return;
            }
        }
        QFAIL(qPrintable(u"no entry "_s + text));
    }

    int driveOf(const QString &mountPoint) const
    {
        const QList<Volume> &volumes = form->DriveComboBox1->Volumes();
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            if (volumes[i].mountPoint == mountPoint)
                return int(i);
        }
        return -1;
    }

    // Sets up the window for gesture and holds the share's call it will
    // wait on; returns the path and the call held.
    std::pair<QString, BlockingFs::Op> prepare(Gesture gesture)
    {
        switch (gesture) {
        case Gesture::enterFolder:
            openWindow(fs->mountPoint());
            selectEntry(u"share"_s);
            return {u"share"_s, BlockingFs::ReadDir};
        case Gesture::TypedMask:
        case Gesture::ChosenFilter:
            openWindow(fs->path(u"share"_s));
            return {u"share"_s, BlockingFs::ReadDir};
        case Gesture::ChangeDrive:
            openWindow(local->path());
            return {u""_s, BlockingFs::Lookup};
        case Gesture::Save:
            openWindow(fs->path(u"share"_s));
            TSaveDialog::setNextAnswer(fs->path(u"share/liste.txt"_s));
            return {u"share"_s, BlockingFs::Write};
        }
        return {};
    }

    void perform(Gesture gesture)
    {
        switch (gesture) {
        case Gesture::enterFolder:
            QTest::keyClick(form->DirectoryListBox1, Qt::Key_Return);
            return;
        case Gesture::TypedMask:
            form->Edit1->setText(u"*.txt"_s);
            QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
            return;
        case Gesture::ChosenFilter:
            form->FilterComboBox1->setFocus();
            QTest::keyClick(form->FilterComboBox1, Qt::Key_Down);
            return;
        case Gesture::ChangeDrive: {
            const int drive = driveOf(fs->mountPoint());
            QVERIFY2(drive >= 0, "the share is not among the drives");
            form->DriveComboBox1->setCurrentIndex(drive);
            return;
        }
        case Gesture::Save:
            QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
            return;
        }
    }

    static void addGestures()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::newRow("entering a folder") << Gesture::enterFolder;
        QTest::newRow("a typed mask") << Gesture::TypedMask;
        QTest::newRow("a filter chosen") << Gesture::ChosenFilter;
        QTest::newRow("a drive change") << Gesture::ChangeDrive;
        QTest::newRow("saving the listing") << Gesture::Save;
    }

    // Enters the share's folder from the mount point and holds it after its
    // read: once the read has taken its last names, the folder's look-ups are
    // held, so that the next one, the permission check of the move into it,
    // waits; Escape once it does. The window shows the mount point again, and
    // the process is there.
    void escapeAMoveHeldAfterTheRead()
    {
        openWindow(fs->mountPoint());
        selectEntry(u"share"_s);
        const Shown before = shownBy(*form);
        QSemaphore read;
        QSemaphore lookupsHeld;
        std::atomic<bool> first = true;
        const ReadBatchHook afterTheNames([&] {
            if (first.exchange(false)) {
                read.release();
                lookupsHeld.tryAcquire(1, BlockingFs::answerTimeoutMs);
            }
        });
        int step = 0;
        QTimer watch;
        watch.callOnTimeout([&] {
            if (step == 0 && read.tryAcquire()) {
                QVERIFY2(fs->block(u"share"_s, BlockingFs::Lookup), qPrintable(fs->errorString()));
                lookupsHeld.release();
                step = 1;
            } else if (step == 1 && fs->waitHeld(u"share"_s, BlockingFs::Lookup, 10)) {
                step = 2;
                watch.stop();
                QTest::keyClick(form->DirectoryListBox1, Qt::Key_Escape);
            }
        });
        watch.start(5);
        QTest::keyClick(form->DirectoryListBox1, Qt::Key_Return);
        QCOMPARE(step, 2);
        QCOMPARE(boxesShown(), 1);
        QVERIFY2(MessageBox::lastText().startsWith(u"Opération abandonnée"_s), qPrintable(MessageBox::lastText()));
        QCOMPARE(shownBy(*form), before);
    }

    // Enters the mount point's parent, a local folder, while the share's
    // look-up is still held: the window's thread answers, the folder is shown
    // and the process is in it.
    void openTheLocalParentWhileHeld(const QString &parent)
    {
        selectEntry(QFileInfo(parent).fileName(), int(parent.count(u'/')));
        const EscapeIfStillWaiting guard(form->DirectoryListBox1);
        QTest::keyClick(form->DirectoryListBox1, Qt::Key_Return);
        QVERIFY(!guard.fired);
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Lookup, 0), "the share answered meanwhile");
        const Shown shown = shownBy(*form);
        QCOMPARE(shown.directory, parent);
        QCOMPARE(shown.fileListDirectory, parent);
        QCOMPARE(shown.currentFolder, parent);
        QCOMPARE(boxesShown(), 1);
    }

    // The start-up helper's window is shown, with the busy pointer and the
    // busy state, while the start folder is held.
    template <typename WaitForOutput>
    void shownBusy(const WaitForOutput &waitForOutput, const QString &output)
    {
        waitForOutput(u"shown="_s);
        QVERIFY2(output.contains(u"busy=wait,busy\n"_s), qPrintable(output));
        QVERIFY2(output.contains(u"shown=yes\n"_s), qPrintable(output));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!BlockingFs::deviceAvailable())
            QSKIP("/dev/fuse is absent: this machine offers no FUSE file systems");
        fixture.emplace();
    }

    void cleanupTestCase() { fixture.reset(); }

    void init()
    {
        local = std::make_unique<QTemporaryDir>();
        QVERIFY(local->isValid());
        fs = std::make_unique<BlockingFs>();
        QVERIFY2(fs->mount({u"share/"_s, u"share/a.txt"_s, u"share/b.doc"_s, u"share/sub/"_s, u"other/"_s}),
                 qPrintable(fs->errorString()));
        boxesBefore = MessageBox::shownCount();
    }

    void cleanup()
    {
        // Ends every call still held, so that no worker outlives the test.
        fs.reset();
        QTRY_COMPARE(worker::running(), 0);
        form.reset();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        local.reset();
    }

    void escapeGivesUpWithNothingChanged_data() { addGestures(); }

    void escapeGivesUpWithNothingChanged()
    {
        QFETCH(Gesture, gesture);
        const auto [held, op] = prepare(gesture);
        const Shown before = shownBy(*form);
        QVERIFY2(fs->block(held, op), qPrintable(fs->errorString()));
        PaintCount paints;
        form->installEventFilter(&paints);
        bool paintedWhileHeld = false;
        const worker::BusyHook busy([&, held = held, op = op] {
            QVERIFY2(fs->waitHeld(held, op), qPrintable(fs->errorString()));
            const int count = paints.count;
            form->update();
            QTRY_VERIFY(paints.count > count);
            paintedWhileHeld = true;
            // Clicks and keys other than Escape go nowhere meanwhile.
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            QTest::keyClick(form->DirectoryListBox1, Qt::Key_Up);
            QTest::keyClick(form->DirectoryListBox1, Qt::Key_Escape);
        });
        perform(gesture);
        QVERIFY(paintedWhileHeld);
        QCOMPARE(boxesShown(), 1);
        QVERIFY2(MessageBox::lastText().startsWith(u"Opération abandonnée"_s), qPrintable(MessageBox::lastText()));
        QCOMPARE(shownBy(*form), before);

        // The share answers after all: too late to change anything.
        QVERIFY2(fs->release(held), qPrintable(fs->errorString()));
        QTRY_COMPARE(worker::running(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shownBy(*form), before);
        QCOMPARE(boxesShown(), 1);
        QVERIFY(!QFileInfo::exists(fs->path(u"share/liste.txt"_s)));
        QCOMPARE(QDir(fs->path(u"share"_s)).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"a.txt"_s, u"b.doc"_s}));
    }

    void anAnswerInTimeGivesWhatALocalFolderGives()
    {
        const auto [held, op] = prepare(Gesture::enterFolder);
        QVERIFY2(fs->block(held, op), qPrintable(fs->errorString()));
        const worker::BusyHook busy([this, held = held, op = op] {
            QVERIFY2(fs->waitHeld(held, op), qPrintable(fs->errorString()));
            QVERIFY2(fs->release(held), qPrintable(fs->errorString()));
        });
        perform(Gesture::enterFolder);
        QCOMPARE(boxesShown(), 0);
        const Shown shown = shownBy(*form);
        const QString share = fs->path(u"share"_s);
        QCOMPARE(shown.directory, share);
        QCOMPARE(shown.fileListDirectory, share);
        QCOMPARE(shown.currentFolder, share);
        QCOMPARE(shown.files, (QStringList{u"a.txt"_s, u"b.doc"_s}));
        QCOMPARE(shown.entries.constLast(), u"sub"_s);
        QCOMPARE(form->DirectoryListBox1->Entries().constLast().kind, FolderEntryKind::Closed);
    }

    // Down Return Up Return Down Return typed quickly while the share does
    // not answer: each key is applied, in order, once the share answers.
    void keysTypedDuringAWaitAreAppliedAfterIt()
    {
        const auto [held, op] = prepare(Gesture::enterFolder);
        QVERIFY2(fs->block(held, op), qPrintable(fs->errorString()));
        const worker::BusyHook busy([this, held = held, op = op] {
            QVERIFY2(fs->waitHeld(held, op), qPrintable(fs->errorString()));
            for (const Qt::Key key :
                 {Qt::Key_Down, Qt::Key_Return, Qt::Key_Up, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return})
                QTest::keyClick(form->DirectoryListBox1, key);
            QVERIFY2(fs->release(held), qPrintable(fs->errorString()));
        });
        perform(Gesture::enterFolder);
        QCOMPARE(form->DirectoryListBox1->Directory(), fs->path(u"share"_s));
        QTRY_COMPARE(form->DirectoryListBox1->Directory(), fs->path(u"share/sub"_s));
        QCOMPARE(currentFolder(), fs->path(u"share/sub"_s));
        QCOMPARE(boxesShown(), 0);
    }

    // The window's close box during a wait closes the window and ends the
    // program with 0 while its worker is still held in the kernel.
    void closingDuringAWaitEndsTheProgram()
    {
        QProcess helper;
        helper.setWorkingDirectory(fs->mountPoint());
        QVERIFY2(fs->block(u"share"_s, BlockingFs::ReadDir), qPrintable(fs->errorString()));
        helper.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"enter"_s, u"share"_s});
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::ReadDir), qPrintable(fs->errorString()));
        QString output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(helper.readAllStandardOutput())).contains(u"exit="_s),
                                  qPrintable(output), BlockingFs::answerTimeoutMs);
        QVERIFY2(output.contains(u"waiting=yes\n"_s), qPrintable(output));
        QVERIFY2(output.contains(u"exit=0\n"_s), qPrintable(output));
        // The held worker keeps the process from going until the share ends.
        fs->abort();
        QVERIFY(helper.waitForFinished(BlockingFs::answerTimeoutMs));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
    }

    // A call of the share held after its folder was read, given up with
    // Escape: a local folder then opens at once.
    void aMoveHeldAfterTheReadHoldsNoLaterOne()
    {
        const QString parent = QFileInfo(fs->mountPoint()).canonicalPath();
        escapeAMoveHeldAfterTheRead();
        if (QTest::currentTestFailed())
            return;
        openTheLocalParentWhileHeld(parent);
    }

    // The move given up returns once the share answers, after the later
    // move: the process stays in the folder shown.
    void aMoveReturningLateDoesNotUndoTheNewest()
    {
        const QString parent = QFileInfo(fs->mountPoint()).canonicalPath();
        escapeAMoveHeldAfterTheRead();
        if (QTest::currentTestFailed())
            return;
        openTheLocalParentWhileHeld(parent);
        if (QTest::currentTestFailed())
            return;
        const Shown shown = shownBy(*form);
        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QTRY_COMPARE(worker::running(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shownBy(*form), shown);
        QCOMPARE(currentFolder(), parent);
        QCOMPARE(boxesShown(), 1);
    }

    // The move given up returns once the share answers, with no move since:
    // the process goes back to the folder still shown.
    void aMoveGivenUpReturningLateLeavesTheFolderShown()
    {
        escapeAMoveHeldAfterTheRead();
        if (QTest::currentTestFailed())
            return;
        const Shown shown = shownBy(*form);
        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QTRY_COMPARE(worker::running(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shownBy(*form), shown);
        QCOMPARE(currentFolder(), fs->mountPoint());
        QCOMPARE(boxesShown(), 1);
    }

    // In a folder of the share that has stopped answering, the drive
    // selector takes the window to "/" at once, with the process there too.
    void leavingADeadShareByTheDriveSelector()
    {
        openWindow(fs->path(u"share"_s));
        const int root = driveOf(u"/"_s);
        QVERIFY2(root >= 0, "\"/\" is not among the drives");
        QVERIFY2(fs->block(u"share"_s, BlockingFs::Lookup | BlockingFs::ReadDir), qPrintable(fs->errorString()));
        const auto held = [this] {
            return fs->waitHeld(u"share"_s, BlockingFs::Lookup, 0) || fs->waitHeld(u"share"_s, BlockingFs::ReadDir, 0);
        };
        {
            // The share stops answering while the file list is read again there.
            const worker::BusyHook escape([&] {
                QTRY_VERIFY_WITH_TIMEOUT(held(), BlockingFs::answerTimeoutMs);
                QTest::keyClick(form->FileListBox1, Qt::Key_Escape);
            });
            form->Edit1->setText(u"*.txt"_s);
            QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        }
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(currentFolder(), fs->path(u"share"_s));

        const EscapeIfStillWaiting guard(form->DriveComboBox1);
        form->DriveComboBox1->setCurrentIndex(root);
        QVERIFY(!guard.fired);
        QVERIFY2(held(), "the share answered meanwhile");
        const Shown shown = shownBy(*form);
        QCOMPARE(shown.directory, u"/"_s);
        QCOMPARE(shown.fileListDirectory, u"/"_s);
        QCOMPARE(shown.currentFolder, u"/"_s);
        QCOMPARE(shown.drive, root);
        QCOMPARE(boxesShown(), 1);
    }

    // Started inside a share that does not answer: the window shows at once,
    // busy, and its thread answers while the share holds the start folder's
    // read; Escape gives the start folder up with the box, and the first
    // drive's root folder opens instead, the current directory with it.
    void startingInsideADeadShareWaitsInTheWindow()
    {
        QVERIFY2(fs->block(u"share"_s, BlockingFs::ReadDir), qPrintable(fs->errorString()));
        QProcess helper;
        helper.setWorkingDirectory(fs->path(u"share"_s));
        helper.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"startwait"_s});
        QString output;
        const auto waitForOutput = [&](const QString &text) {
            QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(helper.readAllStandardOutput())).contains(text),
                                      qPrintable(output), BlockingFs::answerTimeoutMs);
        };
        shownBusy(waitForOutput, output);
        if (QTest::currentTestFailed())
            return;
        // The window's thread answers a probe while the read is held.
        helper.write("ping\n");
        waitForOutput(u"pong=1\n"_s);
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::ReadDir), qPrintable(fs->errorString()));
        QVERIFY2(!output.contains(u"directory="_s), qPrintable(output));

        helper.write("escape\n");
        waitForOutput(u"exit="_s);
        QVERIFY2(output.contains(u"boxes=1\n"_s), qPrintable(output));
        QVERIFY2(output.contains(u"boxText=Opération abandonnée.\n"_s), qPrintable(output));
        QHash<QString, QString> report;
        for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                report.insert(line.left(eq), line.mid(eq + 1));
        }
        const QString firstDrive = report.value(u"firstDrive"_s);
        QVERIFY(!firstDrive.isEmpty());
        QCOMPARE(report.value(u"directory"_s), firstDrive);
        QCOMPARE(report.value(u"fileListDirectory"_s), firstDrive);
        QCOMPARE(report.value(u"cwd"_s), firstDrive);
        QCOMPARE(report.value(u"drive"_s), firstDrive);
        QCOMPARE(report.value(u"exit"_s), u"0"_s);
        // The held read keeps the process from going until the share ends.
        fs->abort();
        QVERIFY(helper.waitForFinished(BlockingFs::answerTimeoutMs));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
    }

    // A start folder read only after the window shows, as a large folder's
    // is: the first frame shows where the folder lies, with its drive, label
    // and entries down to it, and the lists fill in below what it shows; the
    // window ends as it shows when the folder is read before the first frame.
    void aStartFolderReadLateFillsInBelowWhatIsShown()
    {
        // Enough files for the file list's scroll bar.
        for (int i = 0; i < 40; ++i) {
            QFile file(fs->path(u"share/name%1.txt"_s.arg(i, 2, 10, QChar(u'0'))));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        }
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        const QString reference = pictures.filePath(u"reference.png"_s);
        const QString first = pictures.filePath(u"first.png"_s);
        const QString final = pictures.filePath(u"final.png"_s);
        QProcess beforeTheFirstFrame;
        beforeTheFirstFrame.setWorkingDirectory(fs->path(u"share"_s));
        beforeTheFirstFrame.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"shot"_s, reference});
        QVERIFY(beforeTheFirstFrame.waitForFinished(BlockingFs::answerTimeoutMs));
        QCOMPARE(beforeTheFirstFrame.exitCode(), 0);

        QVERIFY2(fs->block(u"share"_s, BlockingFs::ReadDir), qPrintable(fs->errorString()));
        QProcess late;
        late.setWorkingDirectory(fs->path(u"share"_s));
        late.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"fillin"_s, first, final});
        QString output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(late.readAllStandardOutput())).contains(u"fileRows="_s),
                                  qPrintable(output), BlockingFs::answerTimeoutMs);
        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QVERIFY(late.waitForFinished(BlockingFs::answerTimeoutMs));
        output += QString::fromUtf8(late.readAllStandardOutput());
        QCOMPARE(late.exitCode(), 0);
        QHash<QString, QString> report;
        for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                report.insert(line.left(eq), line.mid(eq + 1));
        }
        QCOMPARE(report.value(u"readFirst"_s), u"no"_s);
        QCOMPARE(report.value(u"first"_s), u"saved"_s);
        QCOMPARE(report.value(u"final"_s), u"saved"_s);
        QCOMPARE(report.value(u"placeShown"_s), fs->path(u"share"_s));

        // The lists end as they would have.
        const QImage atTheEnd(final);
        QCOMPARE(atTheEnd, QImage(reference));

        const auto rectOf = [&](const QString &key) {
            const QStringList parts = report.value(key).split(u',');
            return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
                                     : QRect();
        };
        const QRect folderList = rectOf(u"folderList"_s);
        const QRect fileList = rectOf(u"fileList"_s);
        const QRect folderRows = rectOf(u"folderRows"_s);
        const QRect fileRows = rectOf(u"fileRows"_s);
        QVERIFY(!folderList.isEmpty() && !fileList.isEmpty() && !folderRows.isEmpty() && !fileRows.isEmpty());
        // The entries from the root down to the share's folder.
        const int placeRows = report.value(u"placeEntries"_s).toInt() * report.value(u"rowHeight"_s).toInt();
        QVERIFY(placeRows > 0 && placeRows < folderRows.height());
        const QRect placeShown(folderRows.topLeft(), QSize(folderRows.width(), placeRows));

        const QImage atFirst(first);
        QCOMPARE(atFirst.size(), atTheEnd.size());
        const QRgb folderGround = atFirst.pixel(folderRows.bottomLeft());
        const QRgb fileGround = atFirst.pixel(fileRows.topLeft());
        int changed = 0;
        int unfilled = 0;
        for (int y = 0; y < atFirst.height(); ++y) {
            for (int x = 0; x < atFirst.width(); ++x) {
                const QPoint at(x, y);
                const QRgb was = atFirst.pixel(at);
                if (fileRows.contains(at))
                    unfilled += was != fileGround;
                else if (folderRows.contains(at) && !placeShown.contains(at))
                    unfilled += was != folderGround;
                else if (!fileList.contains(at) && !(folderList.contains(at) && !placeShown.contains(at)))
                    changed += was != atTheEnd.pixel(at);
            }
        }
        QCOMPARE(changed, 0);
        QCOMPARE(unfilled, 0);
    }

    // Started inside a share none of whose calls on the start folder answer
    // any more: the window's thread touches nothing of it, so the window
    // shows and answers, and its close box ends the program.
    void startUpLeavesTheStartFolderToItsWorker()
    {
        // The lookups too, once the helper has gone into the folder.
        QVERIFY2(fs->block(u"share"_s, BlockingFs::ReadDir), qPrintable(fs->errorString()));
        QProcess helper;
        helper.setWorkingDirectory(fs->path(u"share"_s));
        helper.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"startwait"_s});
        QVERIFY(helper.waitForStarted());
        QVERIFY2(fs->block(u"share"_s, BlockingFs::ReadDir | BlockingFs::Lookup | BlockingFs::StatFs),
                 qPrintable(fs->errorString()));
        QString output;
        const auto waitForOutput = [&](const QString &text) {
            QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(helper.readAllStandardOutput())).contains(text),
                                      qPrintable(output), BlockingFs::answerTimeoutMs);
        };
        shownBusy(waitForOutput, output);
        if (QTest::currentTestFailed())
            return;
        helper.write("ping\n");
        waitForOutput(u"pong=1\n"_s);
        helper.write("close\n");
        waitForOutput(u"exit="_s);
        QVERIFY2(output.contains(u"exit=0\n"_s), qPrintable(output));
        QVERIFY2(!output.contains(u"directory="_s), qPrintable(output));
        fs->abort();
        QVERIFY(helper.waitForFinished(BlockingFs::answerTimeoutMs));
        QCOMPARE(helper.exitCode(), 0);
    }

    // Start-up reads the drives without touching them: a share whose every
    // call is held does not hold the window.
    void aDeadShareElsewhereDoesNotHoldStartUp()
    {
        QVERIFY2(fs->block(u""_s, BlockingFs::ReadDir | BlockingFs::Lookup | BlockingFs::StatFs),
                 qPrintable(fs->errorString()));
        QProcess helper;
        helper.setWorkingDirectory(local->path());
        helper.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"show"_s});
        QVERIFY(helper.waitForFinished(BlockingFs::answerTimeoutMs));
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY2(helper.readAllStandardOutput().contains("title=Norvale"), "the window did not show");
        QVERIFY(!fs->waitHeld(u""_s, BlockingFs::Lookup, 100));
        QVERIFY(!fs->waitHeld(u""_s, BlockingFs::StatFs, 100));
    }

    // A vault (gocryptfs, encfs, bindfs, archivemount, squashfuse) names the
    // folder or file it comes from as its source: when that lies on a share
    // that does not answer, start-up must not look at it.
    void aMountFromADeadShareDoesNotHoldStartUp()
    {
        if (::geteuid() != 0)
            QSKIP("a /dev with a label, in a mount namespace of its own, needs root");
        BlockingFs vault;
        QVERIFY2(vault.mount({u"notes.txt"_s}, {fs->path(u"vault"_s), u"gocryptfs"_s}),
                 qPrintable(vault.errorString()));
        QVERIFY2(fs->block(u"vault"_s, BlockingFs::ReadDir | BlockingFs::Lookup | BlockingFs::StatFs),
                 qPrintable(fs->errorString()));
        QVERIFY2(fs->block(u""_s, BlockingFs::ReadDir | BlockingFs::Lookup | BlockingFs::StatFs),
                 qPrintable(fs->errorString()));
        // Labels are looked up only when the machine has some: the helper
        // runs in a mount namespace of its own whose /dev has one, as udev
        // makes them.
        QProcess helper;
        helper.setWorkingDirectory(local->path());
        helper.start(u"unshare"_s,
                     {u"--mount"_s, u"--propagation"_s, u"private"_s, u"sh"_s, u"-ec"_s, WithALabel, u"sh"_s,
                      QStringLiteral(NORVALE_STARTUP_HELPER), u"show"_s});
        QVERIFY(helper.waitForFinished(BlockingFs::answerTimeoutMs));
        QVERIFY2(helper.exitCode() == 0, helper.readAllStandardError().constData());
        QVERIFY2(helper.readAllStandardOutput().contains("title=Norvale"), "the window did not show");
        QVERIFY(!fs->waitHeld(u"vault"_s, BlockingFs::Lookup, 100));
        QVERIFY(!fs->waitHeld(u""_s, BlockingFs::Lookup, 100));
    }

    // gvfs's FUSE mount, as the test file system stands for it: a folder
    // for each share, named after its server and share. A start folder
    // inside a share gets that share as its drive once the shares are read,
    // and choosing the drive opens the share.
    void aGvfsShareIsANetworkDrive()
    {
        const QString name = u"smb-share:server=FileServer,share=Docs"_s;
        BlockingFs gvfs;
        QVERIFY2(gvfs.mount({name + u"/Reports/"_s, name + u"/a.txt"_s}, {u"gvfsd-fuse"_s, u"gvfsd-fuse"_s}),
                 qPrintable(gvfs.errorString()));
        const QString share = gvfs.path(name);
        openWindow(gvfs.path(name + u"/Reports"_s));
        QTRY_VERIFY(driveOf(share) >= 0);
        QTRY_COMPARE(form->DriveComboBox1->currentIndex(), driveOf(share));
        QCOMPARE(form->DriveComboBox1->Drive(), share);
        QCOMPARE(form->DriveComboBox1->itemText(driveOf(share)), share + u" //fileserver/Docs"_s);
        QCOMPARE(form->DriveComboBox1->Volumes()[driveOf(share)].kind, DriveKind::Network);
        QCOMPARE(driveOf(gvfs.mountPoint()), -1);

        form->DriveComboBox1->setCurrentIndex(0);
        QCOMPARE(form->DirectoryListBox1->Directory(), u"/"_s);
        form->DriveComboBox1->setCurrentIndex(driveOf(share));
        QCOMPARE(form->DirectoryListBox1->Directory(), gvfs.path(name + u"/Reports"_s));
        QCOMPARE(currentFolder(), gvfs.path(name + u"/Reports"_s));
        QCOMPARE(boxesShown(), 0);
    }

    // A gvfs share that does not answer: the window opens at once, the list
    // names it from the gvfs folder's entries without looking it up.
    void aDeadGvfsShareDoesNotHoldTheList()
    {
        const QString name = u"sftp:host=box,user=ann"_s;
        BlockingFs gvfs;
        QVERIFY2(gvfs.mount({name + u"/notes.txt"_s}, {u"gvfsd-fuse"_s, u"gvfsd-fuse"_s}),
                 qPrintable(gvfs.errorString()));
        QVERIFY2(gvfs.block(name, BlockingFs::ReadDir | BlockingFs::Lookup | BlockingFs::StatFs),
                 qPrintable(gvfs.errorString()));
        openWindow(local->path());
        QTRY_VERIFY(driveOf(gvfs.path(name)) >= 0);
        QCOMPARE(form->DriveComboBox1->itemText(driveOf(gvfs.path(name))), gvfs.path(name) + u" ann@box:/"_s);
        QVERIFY(!gvfs.waitHeld(name, BlockingFs::Lookup, 100));
        QVERIFY(!gvfs.waitHeld(name, BlockingFs::ReadDir, 100));
        QCOMPARE(form->DirectoryListBox1->Directory(), local->path());
    }
};

QTEST_MAIN(TestDeadShare)
#include "tst_deadshare.moc"
