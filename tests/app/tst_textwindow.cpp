// SPDX-License-Identifier: MIT
// "Créer un fichier texte" in the real window: the bytes of the file it
// writes, the save dialog (answered by its test hook, and the helper's real
// dialog driven like a user), and the failures on real files and disks.
#include "app/Unit1.h"
#include "platform/MessageBox.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/OwnTempFolder.h"
#include "tests/support/ReachableProgram.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The user the read-only case runs as when the tests run as root, who may
// write any file.
constexpr uid_t Unprivileged = 65534;

// A file that cannot be opened reads as empty bytes, just as an empty file does. The listings
// compared here start with a fixed heading, so an absent file still fails the comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing creates the file or empties an old one. The flush pushes the buffered bytes
// out before the result is given, so an error that shows up only then also returns false. Empty
// bytes are valid input: 0 written equals size 0, and an empty file remains.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The file the listing of these names under this folder text must give,
// spelled out byte by byte: names and folder text here are Latin-1, whose
// bytes are those of Windows-1252.
QByteArray expectedListing(const QString &folderText, const QStringList &names)
{
    // The hex escapes end in the right place because the letters after them, p and t, are not hex
    // digits; an a to f there would be read into the number. Each name brings its line break in
    // front, so a.txt and b.exe give the heading, CRLF, one space, CRLF, a.txt, CRLF, b.exe, with
    // no break at the end. Without names the bytes end in that single space.
    QByteArray bytes = "Liste des fichiers du r\xe9pertoire " + folderText.toLatin1() + " \xe9tablie par Norvale\r\n ";
    for (const QString &name : names)
        bytes += "\r\n" + name.toLatin1();
    return bytes;
}

// The window in a folder of its own that holds the given files.
class TextWindow
{
public:
    // The order matters: the files are made first, then their folder becomes the current one, and
    // only then is the form built, since the window lists the folder that is current at that
    // moment.
    explicit TextWindow(const QStringList &names, const QString &subfolder = QString())
    {
        m_folder = m_dir.path();
        if (!subfolder.isEmpty()) {
            m_folder += u'/' + subfolder;
            QDir().mkpath(m_folder);
        }
        for (const QString &name : names) {
            if (!writeFile(m_folder + u'/' + name, QByteArray()))
                qFatal("cannot create %s", qPrintable(name));
        }
        QDir::setCurrent(m_folder);
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(m_form.get()); }
    TForm1 &form() { return *m_form; }
    const QString &folder() const { return m_folder; }

    void clickText() { QTest::mouseClick(m_form->BitBtn2, Qt::LeftButton); }
    // One click whose dialog answers with path, or is cancelled.
    void saveAs(const std::optional<QString> &path)
    {
        // The answer has to be in place before the click, as the dialog runs inside it. Clearing
        // it afterwards keeps an answer that no dialog took from reaching a later test, such as
        // those that drive the real dialog.
        TSaveDialog::setNextAnswer(path);
        clickText();
        TSaveDialog::clearNextAnswer();
    }
    // Built from what the window shows at the time of the call: the folder text as shortened for
    // the label, and the names in the list's own order. Call it while the list is still the one
    // the click used.
    QByteArray expected() const
    {
        return expectedListing(m_form->Label2->Caption(), m_form->FileListBox1->Items().toStringList());
    }

private:
    // Members are destroyed in reverse order, so the form goes before the folder it shows is
    // deleted. Keep m_form last.
    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<TForm1> m_form;
};

} // namespace

// Run in a child as another user: clicks the text button of a window built in
// folder, the dialog answering target, and prints the error boxes shown.
int saveInWindow(const QString &folder, const QString &target)
{
    const WindowFixture fixture;
    TSaveDialog::setNextAnswer(target);
    QDir::setCurrent(folder);
    TForm1 form;
    form.show();
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    // The count and the text go on lines of their own, as the parent process reads them by
    // position. The temporary stream writes out its buffer when it is destroyed at the end of this
    // statement.
    QTextStream(stdout) << MessageBox::shownCount() << u'\n' << MessageBox::lastText() << u'\n';
    return 0;
}

// No test relies on what another left behind. What they share is the process, with its current
// folder and its running count of error boxes, which is why a test compares that count with one it
// took earlier.
class TestTextWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void writesListing_data();
    void writesListing();
    void cancelWritesNothingAndNextClickOffersLastPath();
    void bareNameGetsTxt();
    void replacesLongerFileWhole();
    void twoClicksGiveEqualFiles();
    void readOnlyTargetIsRefused();
    void vanishedFolderIsRefused();
    void writeErrorOnFullDevice();
    void fullDiskKeepsOldFile();
    void realDialogAddsTxtAndOffersItAgain();
    void realDialogOverwriteQuestionNoThenCancel();

private:
    std::optional<OwnTempFolder> m_tempFolder;
    std::optional<WindowFixture> m_fixture;
};

void TestTextWindow::initTestCase()
{
    // The real dialog shows the test's folders: none beside a FUSE test's mounts.
    m_tempFolder.emplace();
    QVERIFY(m_tempFolder->isValid());
    m_fixture.emplace();
}

void TestTextWindow::cleanupTestCase()
{
    // The reverse of the order in initTestCase. Resetting an empty optional does nothing, so this
    // also holds when initTestCase stopped before the fixture was built.
    m_fixture.reset();
    m_tempFolder.reset();
}

void TestTextWindow::writesListing_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("subfolder");

    QTest::newRow("empty folder") << QStringList{} << QString();
    QTest::newRow("three names") << QStringList{u"a.txt"_s, u"b.exe"_s, u"c"_s} << QString();
    QTest::newRow("name far wider than the hidden box")
        << QStringList{QString(200, u'w') + u".txt"_s, u"z.txt"_s} << QString();
    QTest::newRow("accented name") << QStringList{u"\u00e9t\u00e9.txt"_s, u"hiver.txt"_s} << QString();
    QTest::newRow("folder text shortened to the label")
        << QStringList{u"deep.txt"_s}
        << u"a-rather-long-folder-name/another-long-folder-name/and-a-third-one-at-the-end"_s;
}

void TestTextWindow::writesListing()
{
    QFETCH(QStringList, names);
    QFETCH(QString, subfolder);

    TextWindow window(names, subfolder);
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    // Both sides are sorted because this check is about which names are listed. The order in the
    // file is checked below through expected(), which takes it from the list.
    QStringList listed = form.FileListBox1->Items().toStringList();
    listed.sort();
    names.sort();
    QCOMPARE(listed, names);
    if (!subfolder.isEmpty())
        QVERIFY2(form.Label2->Caption() != window.folder(), qPrintable(form.Label2->Caption()));

    QTemporaryDir out;
    const QString path = out.filePath(u"listing.txt"_s);
    const int boxes = MessageBox::shownCount();
    window.saveAs(path);

    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes, window.expected());
    QCOMPARE(MessageBox::shownCount(), boxes);
    // The hidden box keeps the listing; its lines are those of the file.
    QCOMPARE(form.Memo1->Text(), QString::fromLatin1(bytes));
}

void TestTextWindow::cancelWritesNothingAndNextClickOffersLastPath()
{
    TextWindow window({u"a.txt"_s, u"b.exe"_s});
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    QTemporaryDir out;
    const int boxes = MessageBox::shownCount();

    window.saveAs(std::nullopt);
    QCOMPARE(TSaveDialog::lastOfferedName(), QString());
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(form.Memo1->Text(), QString::fromLatin1(window.expected()));

    const QString first = out.filePath(u"first.txt"_s);
    window.saveAs(first);
    const QByteArray firstBytes = readAll(first);
    QCOMPARE(firstBytes, window.expected());

    // Another mask, typed and applied as the click takes the focus; the
    // cancelled dialog offered the path confirmed last.
    QTest::mouseClick(form.Edit1, Qt::LeftButton);
    QTest::keyClick(form.Edit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.Edit1, u"*.exe"_s);
    window.saveAs(std::nullopt);
    QCOMPARE(TSaveDialog::lastOfferedName(), first);
    QCOMPARE(form.SaveDialog1->FileName(), first);
    QCOMPARE(form.Memo1->Text(), QString::fromLatin1(expectedListing(form.Label2->Caption(), {u"b.exe"_s})));
    QCOMPARE(readAll(first), firstBytes);
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"first.txt"_s});

    const QString second = out.filePath(u"second.txt"_s);
    window.saveAs(second);
    // The offered name is the one the dialog opened with, so it is still the first path here
    // although the second was just confirmed.
    QCOMPARE(TSaveDialog::lastOfferedName(), first);
    QCOMPARE(readAll(second), expectedListing(form.Label2->Caption(), {u"b.exe"_s}));
    QCOMPARE(MessageBox::shownCount(), boxes);
}

void TestTextWindow::bareNameGetsTxt()
{
    TextWindow window({u"a.txt"_s});
    QVERIFY(window.ready());
    QTemporaryDir out;
    window.saveAs(out.filePath(u"listing"_s));
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"listing.txt"_s});
    QCOMPARE(readAll(out.filePath(u"listing.txt"_s)), window.expected());
    QCOMPARE(window.form().SaveDialog1->FileName(), out.filePath(u"listing.txt"_s));
}

void TestTextWindow::replacesLongerFileWhole()
{
    TextWindow window({u"a.txt"_s, u"b.txt"_s});
    QVERIFY(window.ready());
    QTemporaryDir out;
    const QString path = out.filePath(u"listing.txt"_s);
    // 10000 bytes is far more than the listing of two short names, so a tail of the old contents
    // left in place would show in the comparison.
    QVERIFY(writeFile(path, QByteArray(10000, 'x')));
    window.saveAs(path);
    QCOMPARE(readAll(path), window.expected());
}

void TestTextWindow::twoClicksGiveEqualFiles()
{
    TextWindow window({u"one.txt"_s, u"two.txt"_s, u"three.txt"_s});
    QVERIFY(window.ready());
    QTemporaryDir out;
    window.saveAs(out.filePath(u"1.txt"_s));
    window.saveAs(out.filePath(u"2.txt"_s));
    const QByteArray first = readAll(out.filePath(u"1.txt"_s));
    QCOMPARE(first, window.expected());
    QCOMPARE(readAll(out.filePath(u"2.txt"_s)), first);
}

void TestTextWindow::readOnlyTargetIsRefused()
{
    // The user's own folder and file, the file made read-only: the folder
    // would let it be replaced, the listing must not.
    ReachableTemporaryDir home;
    const QString listed = home.filePath(u"listed"_s);
    const QString outFolder = home.filePath(u"out"_s);
    const QString target = outFolder + u"/listing.txt"_s;
    QVERIFY(QDir().mkpath(listed) && QDir().mkpath(outFolder));
    QVERIFY(writeFile(listed + u"/a.txt"_s, {}));
    QVERIFY(writeFile(target, "old listing"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);

    // This program runs again as the user, from where the user can reach it.
    const ReachableProgram program(QCoreApplication::applicationFilePath());
    QVERIFY2(!program.path().isEmpty(), qPrintable(program.why()));
    QStringList command{program.path()};
    if (::geteuid() == 0) {
        for (const QString &path : {home.path(), listed, listed + u"/a.txt"_s, outFolder, target})
            QVERIFY(::chown(QFile::encodeName(path).constData(), Unprivileged, Unprivileged) == 0);
        // The command grows at the front and becomes setpriv --reuid=65534 --regid=65534
        // --clear-groups, then the program path. The groups are cleared because root's extra
        // groups would otherwise stay with the child.
        const QString id = QString::number(Unprivileged);
        command = QStringList{u"setpriv"_s, u"--reuid="_s + id, u"--regid="_s + id, u"--clear-groups"_s} + command;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets a home folder it owns. The runtime folder named in the other variable belongs
    // to the user who started the tests, so it is taken out rather than handed on.
    environment.insert(u"HOME"_s, home.path());
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    child.setProcessEnvironment(environment);

    // A dry run with the same command and environment: --probe builds the application object and
    // returns 0. If that fails the case is skipped; once it has passed, a failure of the second
    // start counts as a real one.
    child.start(command.first(), command.mid(1) + QStringList{u"--probe"_s});
    if (!child.waitForFinished() || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QSKIP("the test program cannot run as an unprivileged user here");

    child.start(command.first(), command.mid(1) + QStringList{u"--save-in-window"_s, listed, target});
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitCode(), 0);
    // The child prints two lines, so the output splits into the count, the text and an empty
    // string. value() gives an empty string for an index that is not there, so short output fails
    // a comparison instead of running off the list.
    const QStringList report = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    QCOMPARE(report.value(0), u"1"_s);
    QCOMPARE(report.value(1), u"Impossible de créer le fichier %1."_s.arg(target));
    QCOMPARE(readAll(target), QByteArray("old listing"));
    QCOMPARE(QDir(outFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"listing.txt"_s});
}

void TestTextWindow::vanishedFolderIsRefused()
{
    TextWindow window({u"a.txt"_s});
    QVERIFY(window.ready());
    QTemporaryDir out;
    const QString gone = out.filePath(u"gone"_s);
    QVERIFY(QDir().mkdir(gone));
    QVERIFY(QDir(gone).removeRecursively());
    const QString path = gone + u"/listing.txt"_s;
    const int boxes = MessageBox::shownCount();

    window.saveAs(path);
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    QCOMPARE(MessageBox::lastText(), u"Impossible de créer le fichier %1."_s.arg(path));
    QCOMPARE(MessageBox::lastTitle(), u"Norvale"_s);
    QVERIFY(!QFileInfo::exists(gone));
    QCOMPARE(window.form().Memo1->Text(), QString::fromLatin1(window.expected()));

    // The dialog keeps the path that failed and offers it again.
    window.saveAs(std::nullopt);
    QCOMPARE(TSaveDialog::lastOfferedName(), path);
}

void TestTextWindow::writeErrorOnFullDevice()
{
    // A listing name that leads to a device which is always full.
    QTemporaryDir out;
    const QString path = out.filePath(u"listing.txt"_s);
    // Opening /dev/full succeeds and writing to it fails for lack of space, so this reaches the
    // message for a write error and not the one for a file that cannot be created.
    QVERIFY(QFile::link(u"/dev/full"_s, path));
    TextWindow window({u"a.txt"_s});
    QVERIFY(window.ready());
    const int boxes = MessageBox::shownCount();
    window.saveAs(path);
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    QCOMPARE(MessageBox::lastText(), u"Erreur d'écriture dans le flux."_s);
}

void TestTextWindow::fullDiskKeepsOldFile()
{
    QTemporaryDir disk;
    const QByteArray mountPoint = QFile::encodeName(disk.path());
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"norvale-full"_s, disk.path()});
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("no small file system can be mounted here (needs root)");
    // Runs umount on every way out, including the early return of a failed QVERIFY. It is declared
    // after disk, so it unmounts before the temporary folder is deleted, and before the objects
    // below, so the filler and the window are gone by then.
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute(u"umount"_s, {path}); }
    } unmount{disk.path()};

    const QString path = disk.filePath(u"listing.txt"_s);
    QVERIFY(writeFile(path, "old listing"));
    // Fill every block that is left.
    QFile filler(disk.filePath(u"filler"_s));
    // Without buffering, each write goes straight to the file system and its result tells when the
    // space has run out. Sixteen blocks of 4096 bytes would fill 64k, and the old listing already
    // takes some of that. Single bytes then use up what a short write left.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
    filler.close();

    TextWindow window({u"a.txt"_s, u"b.txt"_s});
    QVERIFY(window.ready());
    const int boxes = MessageBox::shownCount();
    window.saveAs(path);
    QCOMPARE(MessageBox::shownCount(), boxes + 1);
    QCOMPARE(MessageBox::lastText(), u"Erreur d'écriture dans le flux."_s);
    QCOMPARE(readAll(path), QByteArray("old listing"));
    QCOMPARE(QDir(disk.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name),
             (QStringList{u"filler"_s, u"listing.txt"_s}));
}

void TestTextWindow::realDialogAddsTxtAndOffersItAgain()
{
    TextWindow window({u"a.txt"_s, u"b.txt"_s});
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    QTemporaryDir out;
    const QString outFolder = QDir(out.path()).absolutePath();
    const int boxes = MessageBox::shownCount();

    {
        // Into the folder by its path, then a name without an extension.
        const DialogDriver driver({u"name "_s + outFolder, u"folder "_s + outFolder, u"name report"_s});
        // The click returns only once the dialog has closed, so the driver has to exist before it
        // and take its steps while the click is under way.
        window.clickText();
        QCOMPARE(driver.reported(u"stuck"_s), QStringList());
    }
    const QString written = outFolder + u"/report.txt"_s;
    QCOMPARE(QDir(outFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"report.txt"_s});
    QCOMPARE(readAll(written), window.expected());
    QCOMPARE(form.SaveDialog1->FileName(), written);

    // The next time the dialog opens in that folder with that name.
    {
        // Here report is a step of its own, unlike "name report" above, which gives a file name.
        // What the dialog showed is read back below under the keys folder and name.
        const DialogDriver driver({u"folder "_s + outFolder, u"report"_s, u"cancel"_s});
        window.clickText();
        QCOMPARE(driver.reported(u"stuck"_s), QStringList());
        QCOMPARE(driver.reported(u"folder"_s), QStringList{outFolder});
        QCOMPARE(driver.reported(u"name"_s), QStringList{u"report.txt"_s});
    }
    QCOMPARE(form.SaveDialog1->FileName(), written);
    QCOMPARE(MessageBox::shownCount(), boxes);
}

void TestTextWindow::realDialogOverwriteQuestionNoThenCancel()
{
    TextWindow window({u"a.txt"_s});
    QVERIFY(window.ready());
    TForm1 &form = window.form();
    QTemporaryDir out;
    const QString existing = out.filePath(u"report.txt"_s);
    QVERIFY(writeFile(existing, "kept"));
    const int boxes = MessageBox::shownCount();

    // The name given has no extension, while the file on disk is report.txt. The question must
    // mention report.txt, so the extension has to be added before the dialog looks for an existing
    // file.
    const DialogDriver driver({u"name "_s + out.filePath(u"report"_s), u"no"_s, u"cancel"_s});
    window.clickText();
    QCOMPARE(driver.reported(u"stuck"_s), QStringList());
    const QString question = driver.reported(u"question"_s).value(0);
    QVERIFY2(question.contains(u"report.txt"_s), qPrintable(question));
    QCOMPARE(readAll(existing), QByteArray("kept"));
    QCOMPARE(form.SaveDialog1->FileName(), QString());
    QCOMPARE(MessageBox::shownCount(), boxes);
    QCOMPARE(form.Memo1->Text(), QString::fromLatin1(window.expected()));
}

int main(int argc, char *argv[])
{
    // The application object is built before the arguments are looked at, so --probe exits with 0
    // only where the application can start. Arguments that match neither special form are passed
    // on to the test runner.
    QApplication application(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--probe") == 0)
        return 0;
    if (argc == 4 && qstrcmp(argv[1], "--save-in-window") == 0)
        return saveInWindow(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    TestTextWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textwindow.moc"
