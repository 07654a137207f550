// SPDX-License-Identifier: MIT
// Folder browsing in the real window: the drive selector, the folder list,
// the folder label and the file list on real folders, driven with the mouse
// and the keyboard. After every change the four show one folder, which is
// also the process's current directory, and the selector shows its drive.

#include "app/Unit1.h"
#include "browse/core/CurrentFolder.h"
#include "browse/core/FitPath.h"
#include "browse/core/NameOrder.h"
#include "platform/core/FileNames.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/ScreenScale.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/DeepTree.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/ReachableProgram.h"
#include "tests/support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Before QApplication starts its threads.
[[maybe_unused]] const bool OwnMountTable = enterPrivateMountNamespace();

// A RAM disk mounted on a folder for the length of a test.
class RamDisk
{
public:
    explicit RamDisk(const QString &folder) : m_path(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~RamDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QStringList entryTexts(const QList<FolderEntry> &entries, FolderEntryKind kind)
{
    QStringList texts;
    for (const FolderEntry &entry : entries) {
        if (entry.kind == kind)
            texts << entry.text;
    }
    return texts;
}

// The first column of a row where anything other than the row's background
// is drawn: where its picture begins.
int inkLeft(const QImage &image, const QRect &row)
{
    const QColor background = image.pixelColor(row.right() - 1, row.center().y());
    for (int x = row.left(); x < row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (image.pixelColor(x, y) != background)
                return x;
        }
    }
    return -1;
}

// The mount point of the volume that holds folder: the nearest folder, from
// folder up, that the kernel reports as the root of a mount (on a kernel
// that cannot tell, the nearest whose device differs from its parent's).
QString mountPointOf(const QString &folder)
{
    for (QString at = folder; at != u"/"; at = QFileInfo(at).path()) {
        struct statx status;
        struct statx parent;
        if (::statx(AT_FDCWD, encodeFileName(at).constData(), 0, STATX_BASIC_STATS, &status) != 0
            || ::statx(AT_FDCWD, encodeFileName(QFileInfo(at).path()).constData(), 0, STATX_BASIC_STATS, &parent) != 0)
            return QString();
        const bool mountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            ? (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
            : status.stx_dev_major != parent.stx_dev_major || status.stx_dev_minor != parent.stx_dev_minor;
        if (mountRoot)
            return at;
    }
    return u"/"_s;
}

// A run of the helper: whether it ended in time, its exit code, and the
// window's state that it printed at the start and after each step.
struct HelperRun
{
    bool finished = false;
    int exitCode = -1;
    QList<QJsonObject> states;
};

constexpr int Nobody = 65534;

} // namespace

class TestBrowse : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    // The helper as nobody can run it, for the cases that browse as nobody.
    std::optional<ReachableProgram> unprivilegedHelper;
    std::unique_ptr<ReachableTemporaryDir> temp; // also entered by nobody
    QString root;
    std::unique_ptr<TForm1> form;
    int reads = 0;
    int boxesBefore = 0;

    int boxesShown() const { return MessageBox::shownCount() - boxesBefore; }

    QString path(const QString &relative) const { return root + u'/' + relative; }

    // Opens the window in folder, as the program does at start-up.
    void openWindow(const QString &folder)
    {
        form.reset();
        QCOMPARE(::chdir(encodeFileName(folder).constData()), 0);
        form = std::make_unique<TForm1>();
        reads = 0;
        connect(form->FileListBox1, &TFileListBox::itemsRead, this, [this] { ++reads; });
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    QAbstractItemView *folderList() const { return form->DirectoryListBox1; }

    int entryRow(const QString &text) const
    {
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].text == text)
                return int(i);
        }
        return -1;
    }

    QPoint entryCentre(int row) const
    {
        return folderList()->visualRect(folderList()->model()->index(row, 0)).center();
    }

    // A double-click as the mouse makes it: a click, then the second press.
    void doubleClick(QPoint at)
    {
        QWidget *viewport = folderList()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    void doubleClickEntry(const QString &text)
    {
        const int row = entryRow(text);
        QVERIFY2(row >= 0, qPrintable(text));
        doubleClick(entryCentre(row));
    }

    void enterOnEntry(const QString &text)
    {
        const int row = entryRow(text);
        QVERIFY2(row >= 0, qPrintable(text));
        folderList()->setFocus();
        QTest::mouseClick(folderList()->viewport(), Qt::LeftButton, {}, entryCentre(row));
        QTest::keyClick(folderList(), Qt::Key_Return);
    }

    int driveIndex(const QString &mountPoint) const
    {
        const QList<Volume> &volumes = form->DriveComboBox1->Volumes();
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            if (volumes[i].mountPoint == mountPoint)
                return int(i);
        }
        return -1;
    }

    // The selector's entry for the volume that holds folder, as the kernel
    // tells it; -1 when that volume is not in the list.
    int expectedDrive(const QString &folder) const { return driveIndex(mountPointOf(folder)); }

    // Opens the drive list from the keyboard.
    QAbstractItemView *openDriveList()
    {
        QComboBox *combo = form->DriveComboBox1;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView *popup = combo->view();
        if (!QTest::qWaitFor([popup] { return popup->isVisible(); }))
            return nullptr;
        return popup;
    }

    QPoint entryCentreIn(QAbstractItemView *popup, int index) const
    {
        return popup->visualRect(popup->model()->index(index, 0)).center();
    }

    // Chooses a drive with a click in the opened list: one drive change,
    // whatever lies between (the arrow keys would enter each drive passed).
    void chooseDrive(int index)
    {
        QAbstractItemView *popup = openDriveList();
        QVERIFY(popup);
        QTest::mouseMove(popup->viewport(), entryCentreIn(popup, index));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, entryCentreIn(popup, index));
        QTRY_VERIFY(!popup->isVisible());
    }

    // The four controls and the process show folder, the selector its drive,
    // and the current folder's entry is the selected one.
    void verifyShows(const QString &folder)
    {
        verifyFolder(folder);
        const QModelIndexList selected = folderList()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(form->DirectoryListBox1->Entries()[selected.first().row()].kind, FolderEntryKind::Current);
    }

    // What the folder label shows for folder: the path shortened to its width.
    QString labelText(const QString &folder) const
    {
        const QFontMetrics metrics(form->Label2->font());
        return FitPathToWidth(
            displayName(folder), [&](const QString &t) { return metrics.horizontalAdvance(visibleText(t)); },
            form->Label2->width());
    }

    // The same, whatever the selection, which a click that failed to open
    // an entry has moved.
    void verifyFolder(const QString &folder)
    {
        QCOMPARE(form->DirectoryListBox1->Directory(), folder);
        QCOMPARE(form->FileListBox1->Directory(), folder);
        QCOMPARE(cwdBytes(), encodeFileName(folder));
        QCOMPARE(form->Label2->Caption(), labelText(folder));

        // The path, one level per entry.
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        QStringList levels = entryTexts(entries, FolderEntryKind::Open);
        levels += entryTexts(entries, FolderEntryKind::Current);
        QCOMPARE(levels.first(), u"/"_s);
        QCOMPARE(u"/"_s + levels.mid(1).join(u'/'), folder);

        QCOMPARE(form->DriveComboBox1->currentIndex(), expectedDrive(folder));
        QCOMPARE(form->DriveComboBox1->Drive(),
                 expectedDrive(folder) >= 0 ? form->DriveComboBox1->Volumes()[expectedDrive(folder)].mountPoint
                                            : QString());
    }

    HelperRun runHelper(const QStringList &args, bool unprivileged)
    {
        QProcess process;
        if (unprivileged) {
            process.start(u"setpriv"_s,
                          QStringList{u"--reuid=%1"_s.arg(Nobody), u"--regid=%1"_s.arg(Nobody), u"--clear-groups"_s,
                                      unprivilegedHelper->path()}
                              + args);
        } else {
            process.start(QStringLiteral(BROWSE_HELPER), args);
        }
        HelperRun run;
        run.finished = process.waitForFinished(60000);
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                run.states << QJsonDocument::fromJson(line).object();
        }
        return run;
    }

private Q_SLOTS:
    void initTestCase()
    {
        fixture.emplace();
        unprivilegedHelper.emplace(QStringLiteral(BROWSE_HELPER));
    }

    // Each case gets a fresh folder:
    //   root/ Docs/ archive/ .hidden/ Alpha.txt beta.txt Gamma.txt delta .secret
    //         Docs/ Notes/ plan.txt
    void init()
    {
        temp = std::make_unique<ReachableTemporaryDir>();
        QVERIFY(temp->isValid());
        root = QFileInfo(temp->path()).canonicalFilePath();
        for (const QString &folder : {u"Docs/Notes"_s, u"archive"_s, u".hidden"_s})
            QVERIFY(QDir(root).mkpath(folder));
        for (const QString &file :
             {u"Alpha.txt"_s, u"beta.txt"_s, u"Gamma.txt"_s, u"delta"_s, u".secret"_s, u"Docs/plan.txt"_s})
            QVERIFY(makeFile(path(file)));
        boxesBefore = MessageBox::shownCount();
    }

    void cleanup()
    {
        form.reset();
        QDir::setCurrent(u"/"_s);
        TSaveDialog::clearNextAnswer();
        // Deeper than any path, and with names QDir cannot spell.
        QVERIFY(removeTree(encodeFileName(temp->path())));
        temp.reset();
    }

    void cleanupTestCase()
    {
        fixture.reset();
        unprivilegedHelper.reset();
    }

    void startsInCurrentFolder()
    {
        openWindow(root);
        verifyShows(root);
        QCOMPARE(form->Label2->Caption(), labelText(root));
        QCOMPARE(form->FileListBox1->Items().toStringList(),
                 (QStringList{u"Alpha.txt"_s, u"beta.txt"_s, u"delta"_s, u"Gamma.txt"_s}));
        QCOMPARE(form->FileListBox1->Mask(), u"*.*"_s);

        // The path from the root, then the subfolders, case ignored.
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        const QStringList levels = root.mid(1).split(u'/');
        QCOMPARE(entries.size(), levels.size() + 3);
        QCOMPARE(entries[0], (FolderEntry{u"/"_s, FolderEntryKind::Open, 0}));
        for (qsizetype i = 0; i + 1 < levels.size(); ++i)
            QCOMPARE(entries[i + 1], (FolderEntry{levels[i], FolderEntryKind::Open, int(i + 1)}));
        const int depth = int(levels.size());
        QCOMPARE(entries[depth], (FolderEntry{levels.last(), FolderEntryKind::Current, depth}));
        QCOMPARE(entries[depth + 1], (FolderEntry{u"archive"_s, FolderEntryKind::Closed, depth + 1}));
        QCOMPARE(entries[depth + 2], (FolderEntry{u"Docs"_s, FolderEntryKind::Closed, depth + 1}));

        // Rows of the stored item heights.
        QCOMPARE(folderList()->visualRect(folderList()->model()->index(0, 0)).height(), toScreen(16));
        QCOMPARE(form->FileListBox1->visualRect(form->FileListBox1->model()->index(0, 0)).height(), toScreen(13));

        // Each kind its picture; each level drawn one step right of the one
        // above, the subfolders right of the current folder.
        const QAbstractItemModel *model = folderList()->model();
        const auto icon = [&](int row) { return model->index(row, 0).data(Qt::DecorationRole).value<QIcon>(); };
        const auto picture = [&](int row) { return icon(row).pixmap(QSize(16, 15)); };
        // With its renditions for screens of two and three device pixels per pixel.
        QCOMPARE(icon(0).availableSizes(), (QList<QSize>{QSize(16, 15), QSize(32, 30), QSize(48, 45)}));
        QCOMPARE(icon(depth).pixmap(QSize(16, 15), QIcon::Selected).toImage(), picture(depth).toImage());
        QVERIFY(picture(0).toImage() != picture(depth).toImage());
        QVERIFY(picture(0).toImage() != picture(depth + 1).toImage());
        QVERIFY(picture(depth).toImage() != picture(depth + 1).toImage());
        QCOMPARE(picture(1).toImage(), picture(0).toImage());
        QCOMPARE(picture(depth + 2).toImage(), picture(depth + 1).toImage());

        // The current folder's entry is highlighted: its neighbours are measured.
        folderList()->scrollToTop();
        const QImage shot = folderList()->viewport()->grab().toImage();
        const auto left = [&](int row) { return inkLeft(shot, folderList()->visualRect(model->index(row, 0))); };
        QVERIFY(depth >= 2);
        const int step = left(1) - left(0);
        QVERIFY2(left(0) >= 0 && step > 0, qPrintable(u"%1 %2"_s.arg(left(0)).arg(left(1))));
        for (int row = 2; row < depth; ++row)
            QCOMPARE(left(row) - left(row - 1), step);
        QCOMPARE(left(depth + 1), left(depth - 1) + 2 * step);
        QCOMPARE(left(depth + 2), left(depth + 1));
    }

    void startsInRoot()
    {
        openWindow(u"/"_s);
        verifyShows(u"/"_s);
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        QCOMPARE(entries.first(), (FolderEntry{u"/"_s, FolderEntryKind::Current, 0}));
        QVERIFY(entryRow(u"tmp"_s) > 0);
        QCOMPARE(entries[entryRow(u"tmp"_s)].kind, FolderEntryKind::Closed);
        QCOMPARE(form->Label2->Caption(), u"/"_s);
    }

    // A folder on a mount that is not a drive (the kernel's /proc): no entry
    // of the selector is selected.
    void startsOnMountThatIsNoDrive()
    {
        if (mountPointOf(u"/proc"_s) != u"/proc")
            QSKIP("/proc is not a mount of its own here");
        openWindow(u"/proc"_s);
        verifyShows(u"/proc"_s);
        QCOMPARE(form->DriveComboBox1->currentIndex(), -1);
        QCOMPARE(form->DriveComboBox1->Drive(), QString());
    }

    void clickAndArrowsOnlySelect()
    {
        openWindow(root);
        const int docs = entryRow(u"Docs"_s);
        folderList()->setFocus();
        QTest::mouseClick(folderList()->viewport(), Qt::LeftButton, {}, entryCentre(docs));
        QCOMPARE(folderList()->currentIndex().row(), docs);
        QTest::keyClick(folderList(), Qt::Key_Up);
        QCOMPARE(folderList()->currentIndex().row(), docs - 1);
        QTest::keyClick(folderList(), Qt::Key_Home);
        QCOMPARE(folderList()->currentIndex().row(), 0);

        // One entry stays selected: a click below the entries or with Ctrl
        // on the selected one takes nothing away.
        QTest::mouseClick(folderList()->viewport(), Qt::LeftButton, Qt::ControlModifier, entryCentre(0));
        QCOMPARE(folderList()->selectionModel()->selectedRows(), QModelIndexList{folderList()->model()->index(0, 0)});
        const QPoint below(entryCentre(docs).x(), entryCentre(docs).y() + 40);
        QVERIFY(!folderList()->indexAt(below).isValid());
        QTest::mouseClick(folderList()->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(folderList()->selectionModel()->selectedRows(), QModelIndexList{folderList()->model()->index(0, 0)});
        QCOMPARE(form->DirectoryListBox1->Directory(), root);
        QCOMPARE(QDir::currentPath(), root);
        QCOMPARE(reads, 0);

        // The file list's selection changes nothing either.
        form->FileListBox1->setFocus();
        QTest::keyClick(form->FileListBox1, Qt::Key_Down);
        QTest::keyClick(form->FileListBox1, Qt::Key_Return);
        QCOMPARE(reads, 0);
        QCOMPARE(QDir::currentPath(), root);
    }

    void entersSubfolder_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("double-click") << false;
        QTest::newRow("Enter") << true;
    }

    void entersSubfolder()
    {
        QFETCH(bool, byKeyboard);
        openWindow(root);
        if (byKeyboard)
            enterOnEntry(u"Docs"_s);
        else
            doubleClickEntry(u"Docs"_s);
        verifyShows(path(u"Docs"_s));
        QCOMPARE(reads, 1);
        QCOMPARE(boxesShown(), 0);
        QCOMPARE(form->FileListBox1->Items().toStringList(), QStringList{u"plan.txt"_s});
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        const FolderEntry &current = entries[entries.size() - 2];
        QCOMPARE(current.text, u"Docs"_s);
        QCOMPARE(current.kind, FolderEntryKind::Current);
        QCOMPARE(entries.last(), (FolderEntry{u"Notes"_s, FolderEntryKind::Closed, current.depth + 1}));
    }

    // A link to a folder is a subfolder; entered, the window shows the
    // folder as the system reports it, the link's target.
    void linkToFolderShowsItsTarget()
    {
        QVERIFY(QFile::link(path(u"Docs"_s), path(u"shortcut"_s)));
        openWindow(root);
        QCOMPARE(entryTexts(form->DirectoryListBox1->Entries(), FolderEntryKind::Closed),
                 (QStringList{u"archive"_s, u"Docs"_s, u"shortcut"_s}));
        QVERIFY(!form->FileListBox1->Items().toStringList().contains(u"shortcut"_s));
        doubleClickEntry(u"shortcut"_s);
        verifyShows(path(u"Docs"_s));
    }

    // A double-click below the last entry opens the selected one.
    void doubleClickBelowEntriesOpensSelection()
    {
        openWindow(root);
        const int archive = entryRow(u"archive"_s);
        folderList()->setFocus();
        QTest::mouseClick(folderList()->viewport(), Qt::LeftButton, {}, entryCentre(archive));
        const QRect last = folderList()->visualRect(folderList()->model()->index(entryRow(u"Docs"_s), 0));
        const QPoint below(last.center().x(), last.bottom() + 20);
        QVERIFY(folderList()->viewport()->rect().contains(below));
        QVERIFY(!folderList()->indexAt(below).isValid());
        doubleClick(below);
        verifyShows(path(u"archive"_s));
        QCOMPARE(reads, 1);
    }

    void goesUpByOpenEntry_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("parent") << u"Docs"_s;
        QTest::newRow("two levels up") << QString();
        QTest::newRow("the root") << u"/"_s;
    }

    void goesUpByOpenEntry()
    {
        QFETCH(QString, folder);
        const QString expected = folder == u"/" ? folder : folder.isEmpty() ? root : path(folder);
        const QString entry = expected == u"/" ? expected : QFileInfo(expected).fileName();
        openWindow(path(u"Docs/Notes"_s));
        QCOMPARE(form->DirectoryListBox1->Entries()[entryRow(entry)].kind, FolderEntryKind::Open);
        doubleClickEntry(entry);
        verifyShows(expected);
        QCOMPARE(reads, 1);
        QCOMPARE(boxesShown(), 0);
    }

    void openingCurrentEntryDoesNothing()
    {
        openWindow(path(u"Docs"_s));
        const QList<FolderEntry> before = form->DirectoryListBox1->Entries();
        doubleClickEntry(u"Docs"_s);
        enterOnEntry(u"Docs"_s);
        QCOMPARE(reads, 0);
        QCOMPARE(boxesShown(), 0);
        QCOMPARE(form->DirectoryListBox1->Entries(), before);
        verifyShows(path(u"Docs"_s));
    }

    // The label shows a deep path shortened from the left to its 225 pixels.
    void deepFolderLabel()
    {
        QString folder = root;
        for (int level = 1; level <= 8; ++level)
            folder += u"/Dossier numéro %1"_s.arg(level);
        QVERIFY(QDir().mkpath(folder));
        openWindow(QFileInfo(folder).path());
        doubleClickEntry(u"Dossier numéro 8"_s);
        verifyShows(folder);

        const QString caption = form->Label2->Caption();
        QCOMPARE(form->Label2->width(), toScreen(225));
        QVERIFY(QFontMetrics(form->Label2->font()).horizontalAdvance(caption) <= form->Label2->width());
        QVERIFY2(caption.startsWith(u"/.../"_s) || caption.startsWith(u".../"_s), qPrintable(caption));
        QVERIFY2(caption.endsWith(u"/Dossier numéro 7/Dossier numéro 8"_s), qPrintable(caption));
    }

    // A subfolder removed after it was listed: "Fichier introuvable" and
    // nothing changes.
    void removedFolder()
    {
        QVERIFY(QDir(root).mkdir(u"gone"_s));
        openWindow(root);
        const QList<FolderEntry> before = form->DirectoryListBox1->Entries();
        const QStringList files = form->FileListBox1->Items().toStringList();
        QVERIFY(QDir(root).rmdir(u"gone"_s));
        doubleClickEntry(u"gone"_s);
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastText(), u"Fichier introuvable."_s);
        QCOMPARE(MessageBox::lastTitle(), u"Norvale"_s);
        QCOMPARE(form->DirectoryListBox1->Entries(), before);
        QCOMPARE(form->FileListBox1->Items().toStringList(), files);
        QCOMPARE(reads, 0);
        verifyFolder(root);
        QCOMPARE(folderList()->currentIndex().row(), entryRow(u"gone"_s));
    }

    // The step that fails leaves the process where it was: in the folder it
    // had entered, even when that folder has been given another name since.
    void failedStepRestoresPreviousDirectory()
    {
        openWindow(path(u"Docs/Notes"_s));
        QVERIFY(QDir(root).rename(u"Docs"_s, u"Papers"_s));
        doubleClickEntry(u"Docs"_s);
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastText(), u"Fichier introuvable."_s);
        QCOMPARE(QDir::currentPath(), path(u"Papers/Notes"_s));
        QCOMPARE(form->DirectoryListBox1->Directory(), path(u"Docs/Notes"_s));
        QCOMPARE(form->FileListBox1->Directory(), path(u"Docs/Notes"_s));
        QCOMPARE(reads, 0);
    }

    // As a user who may not enter a folder: "Accès au fichier refusé", nothing
    // changes. A folder that may be entered but not read shows no names.
    void folderWithoutAccessRights()
    {
        const bool asRoot = ::geteuid() == 0;
        if (asRoot && QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
            QSKIP("setpriv is needed to browse as an unprivileged user");
        QVERIFY2(!unprivilegedHelper->path().isEmpty(), qPrintable(unprivilegedHelper->why()));
        const QString base = root;
        QVERIFY(QDir(base).mkdir(u"locked"_s));
        QVERIFY(QDir(base).mkdir(u"blind"_s));
        QVERIFY(makeFile(path(u"blind/unseen.txt"_s)));
        QCOMPARE(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(path(u"locked"_s)).constData(), 0000), 0);
        QCOMPARE(::chmod(QFile::encodeName(path(u"blind"_s)).constData(), 0111), 0);

        const HelperRun run = runHelper({base, u"locked"_s, u"blind"_s}, asRoot);
        QCOMPARE(::chmod(QFile::encodeName(path(u"locked"_s)).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(path(u"blind"_s)).constData(), 0755), 0);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.states.size(), 3);

        const QJsonObject start = run.states[0];
        QCOMPARE(start[u"directory"].toString(), base);
        QCOMPARE(start[u"boxes"].toInt(), 0);
        QCOMPARE(start[u"files"].toArray().size(), 4);

        QJsonObject denied = run.states[1];
        QCOMPARE(denied[u"boxes"].toInt(), 1);
        QCOMPARE(denied[u"lastBox"].toString(), u"Accès au fichier refusé."_s);
        denied[u"boxes"] = 0;
        denied[u"lastBox"] = start[u"lastBox"];
        QCOMPARE(denied, start);

        const QJsonObject blind = run.states[2];
        const QString blindPath = path(u"blind"_s);
        QCOMPARE(blind[u"boxes"].toInt(), 1);
        QCOMPARE(blind[u"directory"].toString(), blindPath);
        QCOMPARE(blind[u"fileListDirectory"].toString(), blindPath);
        QCOMPARE(blind[u"cwd"].toString(), blindPath);
        QCOMPARE(blind[u"files"].toArray(), QJsonArray());
        QCOMPARE(blind[u"entries"].toArray().last().toString(), u"blind"_s);
        QCOMPARE(blind[u"reads"].toInt(), 1);
    }

    // A newline is a legal character of a name: shown as "?", one name one line.
    void controlCharactersShownAsQuestionMarks()
    {
        const QString folderName = u"deux\nlignes"_s;
        QVERIFY(QDir(root).mkdir(folderName));
        QVERIFY(makeFile(path(u"saut\nde ligne.txt"_s)));
        QVERIFY(makeFile(path(folderName + u"/tab\there"_s)));
        openWindow(root);
        QVERIFY(form->FileListBox1->Items().toStringList().contains(u"saut?de ligne.txt"_s));
        const int row = entryRow(folderName);
        QVERIFY(row > 0);
        QCOMPARE(folderList()->model()->index(row, 0).data().toString(), u"deux?lignes"_s);

        doubleClickEntry(folderName);
        verifyShows(path(folderName));
        QCOMPARE(form->FileListBox1->Items().toStringList(), QStringList{u"tab?here"_s});
        QVERIFY(form->Label2->Caption().endsWith(u"/deux?lignes"_s));
    }

    // Names that differ only in case are different files here: both stand,
    // in a fixed order.
    void namesDifferingInCase()
    {
        QVERIFY(makeFile(path(u"a.txt"_s)));
        QVERIFY(makeFile(path(u"A.txt"_s)));
        QVERIFY(QDir(root).mkdir(u"docs"_s));
        openWindow(root);
        QCOMPARE(form->FileListBox1->Items().toStringList(),
                 (QStringList{u"A.txt"_s, u"a.txt"_s, u"Alpha.txt"_s, u"beta.txt"_s, u"delta"_s, u"Gamma.txt"_s}));
        const QList<FolderEntry> &entries = form->DirectoryListBox1->Entries();
        QCOMPARE(entryTexts(entries, FolderEntryKind::Closed), (QStringList{u"archive"_s, u"Docs"_s, u"docs"_s}));

        enterOnEntry(u"docs"_s);
        verifyShows(path(u"docs"_s));
        QCOMPARE(form->FileListBox1->Items().size(), 0);
    }

    // A FIFO is a file of the list; it is never opened, so nothing waits for
    // a writer. Run in a helper, so that a hang fails instead of blocking.
    void fifoListedNeverOpened()
    {
        QVERIFY(QDir(root).mkdir(u"pipes"_s));
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"pipes/pipe"_s)).constData(), 0644), 0);
        QVERIFY(makeFile(path(u"pipes/plain.txt"_s)));
        const HelperRun run = runHelper({root, u"pipes"_s}, false);
        QVERIFY2(run.finished, "the window waited on the FIFO");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.states.size(), 2);
        QCOMPARE(run.states[1][u"directory"].toString(), path(u"pipes"_s));
        QCOMPARE(run.states[1][u"files"].toArray(), (QJsonArray{u"pipe"_s, u"plain.txt"_s}));
        QCOMPARE(run.states[1][u"boxes"].toInt(), 0);
    }

    // The machine's drives, the root first, each entry with its picture.
    void driveEntries()
    {
        openWindow(root);
        const QComboBox *combo = form->DriveComboBox1;
        const QList<Volume> &volumes = form->DriveComboBox1->Volumes();
        QCOMPARE(combo->count(), volumes.size());
        QCOMPARE(volumes.first().mountPoint, u"/"_s);
        QVERIFY2(combo->itemText(0).startsWith(u"/ ["_s), qPrintable(combo->itemText(0)));
        QVERIFY(combo->itemText(0).endsWith(u']'));
        for (int i = 0; i < combo->count(); ++i) {
            QCOMPARE(combo->itemText(i), driveEntryText(volumes[i]));
            QCOMPARE(combo->itemIcon(i).availableSizes().value(0), QSize(16, 11));
        }
        QVERIFY(!combo->isEditable());
        verifyShows(root);
    }

    // A RAM disk mounted before the window is built is a drive: choosing it
    // opens its mount point, choosing the first drive again the folder last
    // shown there, and entering a mount point from its parent moves the
    // selector to that drive.
    void secondDrive()
    {
        for (const QString &folder : {u"start"_s, u"disk1"_s, u"disk2"_s})
            QVERIFY(QDir(root).mkdir(folder));
        RamDisk disk1(path(u"disk1"_s));
        RamDisk disk2(path(u"disk2"_s));
        if (!disk1.mounted() || !disk2.mounted())
            QSKIP("cannot mount a RAM disk here");
        QVERIFY(QDir(path(u"disk1"_s)).mkdir(u"inner"_s));
        QVERIFY(makeFile(path(u"disk1/on disk.txt"_s)));

        openWindow(path(u"start"_s));
        verifyShows(path(u"start"_s));
        const int first = form->DriveComboBox1->currentIndex();
        const int one = driveIndex(path(u"disk1"_s));
        const int two = driveIndex(path(u"disk2"_s));
        QVERIFY(first >= 0 && one >= 0);
        QCOMPARE(two, one + 1);
        QCOMPARE(form->DriveComboBox1->itemText(one), path(u"disk1"_s) + u" []"_s);
        QCOMPARE(form->DriveComboBox1->Volumes()[one].kind, DriveKind::Ram);

        chooseDrive(one);
        verifyShows(path(u"disk1"_s));
        QCOMPARE(form->FileListBox1->Items().toStringList(), QStringList{u"on disk.txt"_s});
        QCOMPARE(reads, 1);
        enterOnEntry(u"inner"_s);
        verifyShows(path(u"disk1/inner"_s));

        // The closed selector: each arrow key is a drive change.
        QTest::keyClick(form->DriveComboBox1, Qt::Key_Down);
        verifyShows(path(u"disk2"_s));
        QTest::keyClick(form->DriveComboBox1, Qt::Key_Up);
        verifyShows(path(u"disk1/inner"_s));

        chooseDrive(first);
        verifyShows(path(u"start"_s));
        const int readsBefore = reads;
        chooseDrive(first);
        form->DriveComboBox1->chooseDrive(first);
        QCOMPARE(reads, readsBefore);
        verifyShows(path(u"start"_s));

        doubleClickEntry(QFileInfo(root).fileName());
        verifyShows(root);
        QCOMPARE(form->DriveComboBox1->currentIndex(), first);
        doubleClickEntry(u"disk1"_s);
        verifyShows(path(u"disk1"_s));
        QCOMPARE(form->DriveComboBox1->currentIndex(), one);
        QCOMPARE(boxesShown(), 0);

        form.reset();
        QDir::setCurrent(u"/"_s);
    }

    // In the opened drive list, as on the closed one, each arrow key is a
    // drive change; the mouse passing over the entries only highlights.
    void arrowKeysInTheOpenedDriveList()
    {
        for (const QString &folder : {u"disk1"_s, u"disk2"_s})
            QVERIFY(QDir(root).mkdir(folder));
        RamDisk disk1(path(u"disk1"_s));
        RamDisk disk2(path(u"disk2"_s));
        if (!disk1.mounted() || !disk2.mounted())
            QSKIP("cannot mount a RAM disk here");
        openWindow(path(u"disk1"_s));
        const int one = driveIndex(path(u"disk1"_s));
        const int two = driveIndex(path(u"disk2"_s));
        QCOMPARE(two, one + 1);

        QAbstractItemView *popup = openDriveList();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Down);
        QVERIFY(popup->isVisible());
        verifyShows(path(u"disk2"_s));
        QTest::keyClick(popup, Qt::Key_Up);
        verifyShows(path(u"disk1"_s));
        QCOMPARE(reads, 2);

        // From a pixel away: Qt drops a move to where the mouse already is.
        QTest::mouseMove(popup->viewport(), entryCentreIn(popup, two) - QPoint(1, 1));
        QTest::mouseMove(popup->viewport(), entryCentreIn(popup, two));
        QTRY_COMPARE(popup->currentIndex().row(), two);
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        verifyShows(path(u"disk1"_s));
        QCOMPARE(reads, 2);
        QCOMPARE(boxesShown(), 0);

        form.reset();
        QDir::setCurrent(u"/"_s);
    }

    // A RAM disk mounted after the window was built is no drive: in it, the
    // selector shows none; the first drive takes the window back.
    void driveMountedLater()
    {
        QVERIFY(QDir(root).mkdir(u"late"_s));
        openWindow(root);
        const int first = form->DriveComboBox1->currentIndex();
        RamDisk late(path(u"late"_s));
        if (!late.mounted())
            QSKIP("cannot mount a RAM disk here");
        QCOMPARE(driveIndex(path(u"late"_s)), -1);

        doubleClickEntry(u"late"_s);
        verifyShows(path(u"late"_s));
        QCOMPARE(form->DriveComboBox1->currentIndex(), -1);
        chooseDrive(first);
        verifyShows(root);
        QCOMPARE(boxesShown(), 0);

        form.reset();
        QDir::setCurrent(u"/"_s);
    }

    // A drive whose mount point is gone: the selector shows the chosen drive,
    // all else stays; choosing it again does nothing, another drive is needed.
    // The closed selector tells two drives apart whose mount points differ
    // at their end only: the start of the mount point goes, the end and the
    // label stay; the opened list shows each entry whole.
    void closedSelectorTellsDrivesApart()
    {
        const QString summer = path(u"jean-pierre/Photos de vacances, été 2023"_s);
        const QString winter = path(u"jean-pierre/Photos de vacances, hiver 2024"_s);
        QVERIFY(QDir().mkpath(summer) && QDir().mkpath(winter));
        RamDisk one(summer);
        RamDisk two(winter);
        if (!one.mounted() || !two.mounted())
            QSKIP("cannot mount a RAM disk here");
        openWindow(summer);
        TDriveComboBox *combo = form->DriveComboBox1;
        const QString summerShown = combo->closedText();
        chooseDrive(driveIndex(winter));
        verifyShows(winter);
        const QString winterShown = combo->closedText();

        QVERIFY2(summerShown != winterShown, qPrintable(summerShown));
        QVERIFY2(summerShown.endsWith(u"été 2023 []"_s), qPrintable(summerShown));
        QVERIFY2(winterShown.endsWith(u"hiver 2024 []"_s), qPrintable(winterShown));
        const QFontMetrics metrics(combo->font());
        for (const QString &shown : {summerShown, winterShown})
            QVERIFY2(metrics.horizontalAdvance(shown) < combo->width(), qPrintable(shown));
        QCOMPARE(combo->itemText(driveIndex(summer)), summer + u" []"_s);
        QCOMPARE(combo->itemText(driveIndex(winter)), winter + u" []"_s);
    }

    // A stick mounted while the window runs joins the list, and leaves it
    // when unmounted; the drive shown stays the one chosen.
    void followsTheMountTable()
    {
        const QString stick = path(u"stick"_s);
        QVERIFY(QDir(root).mkdir(u"stick"_s));
        openWindow(root);
        const QString shownDrive = form->DriveComboBox1->Drive();
        QCOMPARE(driveIndex(stick), -1);
        {
            RamDisk disk(stick);
            if (!disk.mounted())
                QSKIP("cannot mount a RAM disk here");
            QTRY_VERIFY(driveIndex(stick) >= 0);
            QCOMPARE(form->DriveComboBox1->itemText(driveIndex(stick)), stick + u" []"_s);
            QCOMPARE(form->DriveComboBox1->Drive(), shownDrive);
            verifyShows(root);
        }
        QTRY_COMPARE(driveIndex(stick), -1);
        QCOMPARE(form->DriveComboBox1->Drive(), shownDrive);
        verifyShows(root);
        QCOMPARE(boxesShown(), 0);
    }

    // A stick as the desktop mounts it, under /media/USER: a file system on
    // a block device, here a loop device on an image (ext4: this kernel has
    // no vfat). The kernel reports a loop device as not removable, so it is a
    // fixed drive with its label, as udev names it ("[]" without udev).
    void loopMountedStickFollowsTheMountTable()
    {
        if (!OwnMountTable && ::geteuid() != 0)
            QSKIP("mounting a stick in a mount namespace of its own needs root");
        QVERIFY2(OwnMountTable, "a mount namespace of its own keeps /media as it is");
        RamDisk media(u"/media"_s);
        QVERIFY(media.mounted());
        const QString stick = u"/media/"_s + qEnvironmentVariable("USER", u"root"_s) + u"/NORVALE"_s;
        QVERIFY(QDir().mkpath(stick));
        const QString image = path(u"stick.img"_s);
        {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
        }
        QCOMPARE(QProcess::execute(u"mkfs.ext4"_s, {u"-q"_s, u"-F"_s, u"-L"_s, u"NORVALE"_s, image}), 0);

        openWindow(root);
        const QString shownDrive = form->DriveComboBox1->Drive();
        QCOMPARE(driveIndex(stick), -1);
        QCOMPARE(QProcess::execute(u"mount"_s, {u"-o"_s, u"loop"_s, image, stick}), 0);
        QTRY_VERIFY(driveIndex(stick) >= 0);
        const Volume volume = form->DriveComboBox1->Volumes()[driveIndex(stick)];
        QVERIFY2(volume.fsType == "ext4", volume.fsType.constData());
        QCOMPARE(volume.kind, DriveKind::Fixed);
        const QString label = QFileInfo::exists(u"/dev/disk/by-label/NORVALE"_s) ? u" [norvale]"_s : u" []"_s;
        QCOMPARE(form->DriveComboBox1->itemText(driveIndex(stick)), stick + label);
        QCOMPARE(form->DriveComboBox1->Drive(), shownDrive);
        verifyShows(root);

        chooseDrive(driveIndex(stick));
        verifyShows(stick);
        QVERIFY(form->FileListBox1->Items().toStringList().isEmpty());
        chooseDrive(expectedDrive(root));
        verifyShows(root);

        QCOMPARE(QProcess::execute(u"umount"_s, {stick}), 0);
        QTRY_COMPARE(driveIndex(stick), -1);
        QCOMPARE(form->DriveComboBox1->Drive(), shownDrive);
        verifyShows(root);
        QCOMPARE(boxesShown(), 0);
    }

    // Unmounted while the opened list shows it, its empty folder still
    // there: chosen, it gives the box of a drive whose mount point is gone,
    // and the window stays where it was.
    void driveUnmountedJustBeforeItIsChosen()
    {
        const QString stick = path(u"stick"_s);
        QVERIFY(QDir(root).mkdir(u"stick"_s));
        openWindow(root);
        std::optional<RamDisk> disk(std::in_place, stick);
        if (!disk->mounted())
            QSKIP("cannot mount a RAM disk here");
        QTRY_VERIFY(driveIndex(stick) >= 0);
        const int gone = driveIndex(stick);
        QAbstractItemView *popup = openDriveList();
        QVERIFY(popup);
        disk.reset();
        QTest::qWait(100);
        QCOMPARE(driveIndex(stick), gone);
        QTest::mouseMove(popup->viewport(), entryCentreIn(popup, gone));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, entryCentreIn(popup, gone));
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastText(), u"Fichier introuvable."_s);
        QCOMPARE(form->DriveComboBox1->Drive(), stick);
        QCOMPARE(form->DirectoryListBox1->Directory(), root);
        QCOMPARE(QDir::currentPath(), root);
        QCOMPARE(reads, 0);

        // Another drive chosen, the one gone leaves the list.
        chooseDrive(expectedDrive(root));
        verifyShows(root);
        QTRY_COMPARE(driveIndex(stick), -1);
    }

    void driveWhoseMountPointIsGone()
    {
        QVERIFY(QDir(root).mkdir(u"gone"_s));
        {
            RamDisk disk(path(u"gone"_s));
            if (!disk.mounted())
                QSKIP("cannot mount a RAM disk here");
            openWindow(root);
        }
        QVERIFY(QDir(root).rmdir(u"gone"_s));
        const int first = form->DriveComboBox1->currentIndex();
        const int gone = driveIndex(path(u"gone"_s));
        QVERIFY(gone >= 0);

        chooseDrive(gone);
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastText(), u"Fichier introuvable."_s);
        QCOMPARE(form->DriveComboBox1->currentIndex(), gone);
        QCOMPARE(form->DriveComboBox1->Drive(), path(u"gone"_s));
        QCOMPARE(form->DirectoryListBox1->Directory(), root);
        QCOMPARE(form->FileListBox1->Directory(), root);
        QCOMPARE(QDir::currentPath(), root);
        QCOMPARE(form->Label2->Caption(), labelText(root));
        QCOMPARE(reads, 0);

        form->DriveComboBox1->chooseDrive(gone);
        QCOMPARE(boxesShown(), 1);

        chooseDrive(first);
        verifyShows(root);
        QCOMPARE(reads, 0);
        QCOMPARE(boxesShown(), 1);
    }

    // Names whose bytes are not UTF-8 (Latin-1 "été", "fè", "fé"): shown with
    // U+FFFD, entered, also at start-up and through a link with a plain
    // name, and written byte for byte by the text listing.
    void undecodableNames()
    {
        const QByteArray rootBytes = encodeFileName(root);
        const QByteArray folderBytes = rootBytes + "/\xe9t\xe9";
        QCOMPARE(::mkdir(folderBytes.constData(), 0755), 0);
        QCOMPARE(::mkdir((folderBytes + "/sous-dossier").constData(), 0755), 0);
        for (const char *file : {"/f\xe8", "/f\xe9"})
            QCOMPARE(::close(::creat((folderBytes + file).constData(), 0644)), 0);
        QCOMPARE(::symlink("\xe9t\xe9", (rootBytes + "/plain").constData()), 0);
        const QString folder = decodeFileName(folderBytes);
        const QString folderName = decodeFileName("\xe9t\xe9");

        openWindow(root);
        const int row = entryRow(folderName);
        QVERIFY(row > 0);
        QCOMPARE(folderList()->model()->index(row, 0).data().toString(), u"\uFFFDt\uFFFD"_s);
        doubleClickEntry(folderName);
        verifyShows(folder);
        QCOMPARE(boxesShown(), 0);
        const FileNameList &items = form->FileListBox1->Items();
        QCOMPARE(items.size(), 2);
        QCOMPARE(encodeFileName(items.at(0)), QByteArray("f\xe8"));
        QCOMPARE(encodeFileName(items.at(1)), QByteArray("f\xe9"));
        const QAbstractItemModel *files = form->FileListBox1->model();
        QCOMPARE(files->index(0, 0).data().toString(), u"f\uFFFD"_s);
        QCOMPARE(files->index(1, 0).data().toString(), u"f\uFFFD"_s);

        // The text listing: the rest of the text is Windows-1252.
        const QString listing = path(u"listing.txt"_s);
        TSaveDialog::setNextAnswer(listing);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QCOMPARE(boxesShown(), 0);
        QFile written(listing);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray caption = encodeFileName(form->Label2->Caption());
        QVERIFY(caption.endsWith("/\xe9t\xe9"));
        QCOMPARE(written.readAll(),
                 "Liste des fichiers du r\xe9pertoire " + caption + " \xe9tablie par Norvale\r\n \r\nf\xe8\r\nf\xe9");

        enterOnEntry(u"sous-dossier"_s);
        verifyShows(folder + u"/sous-dossier"_s);
        doubleClickEntry(QFileInfo(root).fileName());
        verifyShows(root);
        doubleClickEntry(u"plain"_s);
        verifyShows(folder);
        QCOMPARE(boxesShown(), 0);

        openWindow(folder);
        verifyShows(folder);
        QCOMPARE(form->FileListBox1->Items().size(), 2);
    }

    // A subfolder whose path is over the system's limit of PATH_MAX bytes:
    // refused with "Nom de fichier incorrect." before anything changes;
    // browsing goes on.
    void pathOverTheLimit()
    {
        const QByteArray level(200, 'd');
        QString folder = path(u"deep"_s);
        // 3900 bytes: a subfolder of 255 more is over the limit.
        while (folder.size() + 1 + level.size() <= 3900)
            folder += u'/' + QString::fromLatin1(level);
        folder += u'/' + QString(3900 - folder.size() - 1, u'd');
        QVERIFY(QDir().mkpath(folder));
        const QByteArray tooDeep(255, 'e');
        const int bottom = makeDeepTree(encodeFileName(folder), 300, tooDeep);
        QVERIFY(bottom >= 0);
        ::close(bottom);
        QVERIFY(encodeFileName(folder).size() + 1 + tooDeep.size() >= PATH_MAX);

        openWindow(folder);
        verifyShows(folder);
        const QList<FolderEntry> before = form->DirectoryListBox1->Entries();
        doubleClickEntry(QString::fromLatin1(tooDeep));
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastText(), u"Nom de fichier incorrect."_s);
        QCOMPARE(form->DirectoryListBox1->Entries(), before);
        QCOMPARE(reads, 0);
        verifyFolder(folder);

        doubleClickEntry(u"deep"_s);
        verifyShows(path(u"deep"_s));
        QCOMPARE(reads, 1);
        QCOMPARE(boxesShown(), 1);
    }

    // The folder shown loses its search permission, and a subfolder is
    // opened: "Accès au fichier refusé", and the four and the process stay
    // on the folder shown; its parent can still be opened.
    void shownFolderLosesSearchPermission()
    {
        const bool asRoot = ::geteuid() == 0;
        if (asRoot && QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
            QSKIP("setpriv is needed to browse as an unprivileged user");
        QVERIFY2(!unprivilegedHelper->path().isEmpty(), qPrintable(unprivilegedHelper->why()));
        const QString shown = path(u"Docs"_s);
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
        if (asRoot)
            QCOMPARE(::chown(QFile::encodeName(shown).constData(), Nobody, Nobody), 0);

        const HelperRun run = runHelper({shown, u"chmod=600"_s, u"Notes"_s, QFileInfo(root).fileName()}, asRoot);
        QCOMPARE(::chmod(QFile::encodeName(shown).constData(), 0755), 0);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.states.size(), 4);
        QJsonObject locked = run.states[1];
        QJsonObject refused = run.states[2];
        QCOMPARE(refused[u"boxes"].toInt(), 1);
        QCOMPARE(refused[u"lastBox"].toString(), u"Accès au fichier refusé."_s);
        for (const QString &key : {u"directory"_s, u"fileListDirectory"_s, u"cwd"_s})
            QCOMPARE(refused[key].toString(), shown);
        refused.remove(u"boxes"_s);
        refused.remove(u"lastBox"_s);
        locked.remove(u"boxes"_s);
        locked.remove(u"lastBox"_s);
        QCOMPARE(refused, locked);

        const QJsonObject up = run.states[3];
        QCOMPARE(up[u"boxes"].toInt(), 1);
        for (const QString &key : {u"directory"_s, u"fileListDirectory"_s, u"cwd"_s})
            QCOMPARE(up[key].toString(), root);
        QCOMPARE(up[u"files"].toArray().size(), 4);
    }

    // A drive whose remembered folder was removed opens its mount point,
    // and the folder is forgotten.
    void driveWhoseRememberedFolderIsGone()
    {
        QVERIFY(QDir(root).mkdir(u"disk"_s));
        RamDisk disk(path(u"disk"_s));
        if (!disk.mounted())
            QSKIP("cannot mount a RAM disk here");
        QVERIFY(QDir().mkpath(path(u"disk/inner/deeper"_s)));

        openWindow(root);
        const int first = form->DriveComboBox1->currentIndex();
        const int other = driveIndex(path(u"disk"_s));
        QVERIFY(other >= 0);
        chooseDrive(other);
        verifyShows(path(u"disk"_s));
        enterOnEntry(u"inner"_s);
        enterOnEntry(u"deeper"_s);
        verifyShows(path(u"disk/inner/deeper"_s));
        chooseDrive(first);
        verifyShows(root);

        QVERIFY(QDir().rmdir(path(u"disk/inner/deeper"_s)));
        chooseDrive(other);
        verifyShows(path(u"disk"_s));
        QCOMPARE(boxesShown(), 0);
        chooseDrive(first);
        verifyShows(root);
        chooseDrive(other);
        verifyShows(path(u"disk"_s));
        QCOMPARE(boxesShown(), 0);

        form.reset();
        QDir::setCurrent(u"/"_s);
    }
};

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
