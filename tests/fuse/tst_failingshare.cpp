// SPDX-License-Identifier: MIT
// "Créer un fichier texte" in the real window on a share that fails (the
// test's FUSE file system failing a chosen call, as a network share or a
// write-back cache does): whichever call fails, however late, the box says
// "Erreur d'écriture dans le flux.", the file that was there keeps every byte
// and no temporary file stays, whether the file is replaced or written in
// place. A save given up with Escape, or cut short by closing the window,
// leaves no temporary file either, and the program still ends with 0.

#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/support/BlockingFs.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString Target = u"share/liste.txt"_s;
// A second name for the target: a file with two links is written in place.
const QString SecondName = u"share/second.txt"_s;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Old content whose every byte tells its place, shorter or longer than the
// listing of the share's few files.
QByteArray oldContent(qsizetype lines)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines; ++i)
        bytes += "ancienne ligne " + QByteArray::number(i) + "\r\n";
    return bytes;
}

enum class Method { Replaced, InPlace };

} // namespace

class TestFailingShare : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    std::unique_ptr<BlockingFs> fs;
    std::unique_ptr<TForm1> form;
    int boxesBefore = 0;

    int boxesShown() const { return MessageBox::shownCount() - boxesBefore; }

    QStringList shareEntries() const
    {
        return QDir(fs->path(u"share"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The target with old content, a second name when it is to be written in place.
    void plantTarget(const QByteArray &old, Method method)
    {
        QVERIFY(writeFile(fs->path(Target), old));
        if (method == Method::InPlace)
            QCOMPARE(::link(QFile::encodeName(fs->path(Target)).constData(),
                            QFile::encodeName(fs->path(SecondName)).constData()),
                     0);
    }

    void openWindow()
    {
        QVERIFY(QDir::setCurrent(fs->path(u"share"_s)));
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void save()
    {
        TSaveDialog::setNextAnswer(fs->path(Target));
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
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
        fs = std::make_unique<BlockingFs>();
        QVERIFY2(fs->mount({u"share/"_s, u"share/a.txt"_s, u"share/b.doc"_s}), qPrintable(fs->errorString()));
        boxesBefore = MessageBox::shownCount();
    }

    void cleanup()
    {
        // Ends every call still held, so that no worker outlives the test.
        fs.reset();
        QTRY_COMPARE(worker::running(), 0);
        form.reset();
        TSaveDialog::clearNextAnswer();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
    }

    void failureKeepsTheOldFile_data()
    {
        QTest::addColumn<Method>("method");
        QTest::addColumn<BlockingFs::Fault>("fault");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<qsizetype>("oldLines");
        struct Fault
        {
            const char *name;
            BlockingFs::Fault fault;
            qint64 room;
        };
        // A share that fills up during a write first takes part of it: the
        // writer must go on with the rest, and only then learn of the full disk.
        constexpr qint64 aFewBytes = 10;
        const Fault faults[] = {
            {"every write fails", BlockingFs::Fault::WriteFails, 0},
            {"the close fails", BlockingFs::Fault::CloseFails, 0},
            {"the sync fails", BlockingFs::Fault::SyncFails, 0},
            {"the data is dropped at the sync or close", BlockingFs::Fault::DroppedAtClose, 0},
            {"the share is full", BlockingFs::Fault::NoSpace, 0},
            {"the share fills up after a short write", BlockingFs::Fault::NoSpace, aFewBytes},
            {"the share is full, fallocate supported", BlockingFs::Fault::NoSpaceWithFallocate, 0},
            {"the share fills up, fallocate supported", BlockingFs::Fault::NoSpaceWithFallocate, aFewBytes},
        };
        for (const auto &[name, fault, room] : faults) {
            const bool full = fault == BlockingFs::Fault::NoSpace || fault == BlockingFs::Fault::NoSpaceWithFallocate;
            for (const Method method : {Method::Replaced, Method::InPlace}) {
                const char *how = method == Method::Replaced ? "replaced" : "written in place";
                QTest::addRow("%s, %s, over a shorter file", how, name) << method << fault << room << qsizetype(1);
                // Bytes written over the file's own need no room on a full share.
                if (!full || method == Method::Replaced)
                    QTest::addRow("%s, %s, over a longer file", how, name) << method << fault << room << qsizetype(200);
            }
        }
    }

    void failureKeepsTheOldFile()
    {
        QFETCH(Method, method);
        QFETCH(BlockingFs::Fault, fault);
        QFETCH(qint64, room);
        QFETCH(qsizetype, oldLines);
        const QByteArray old = oldContent(oldLines);
        plantTarget(old, method);
        QVERIFY2(fs->fail(u"share"_s, fault, room), qPrintable(fs->errorString()));
        const QStringList entries = shareEntries();
        openWindow();

        save();
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastText(), u"Erreur d'écriture dans le flux."_s);
        QCOMPARE(readAll(fs->path(Target)), old);
        if (method == Method::InPlace)
            QCOMPARE(readAll(fs->path(SecondName)), old);
        QCOMPARE(shareEntries(), entries);
        // Room is made before an old byte is overwritten: written back after
        // the full disk, the old bytes would be lost to a failure meanwhile.
        if (fault == BlockingFs::Fault::NoSpace || fault == BlockingFs::Fault::NoSpaceWithFallocate)
            QCOMPARE(fs->overwritesBeforeFull(u"share"_s), 0);
    }

    // The same share without a fault: the save goes through on both paths.
    // A share whose every write takes only a few bytes, as write(2) may: the
    // writer goes on with the rest each time.
    void aShareThatAnswersGetsTheListing_data()
    {
        QTest::addColumn<Method>("method");
        QTest::addColumn<bool>("shortWrites");
        QTest::newRow("replaced") << Method::Replaced << false;
        QTest::newRow("written in place") << Method::InPlace << false;
        QTest::newRow("replaced, each write cut to a few bytes") << Method::Replaced << true;
        QTest::newRow("written in place, each write cut to a few bytes") << Method::InPlace << true;
    }

    void aShareThatAnswersGetsTheListing()
    {
        QFETCH(Method, method);
        QFETCH(bool, shortWrites);
        plantTarget(oldContent(200), method);
        if (shortWrites)
            QVERIFY2(fs->fail(u"share"_s, BlockingFs::Fault::ShortWrites), qPrintable(fs->errorString()));
        const QStringList entries = shareEntries();
        openWindow();

        save();
        QCOMPARE(boxesShown(), 0);
        const QByteArray saved = readAll(fs->path(Target));
        QVERIFY2(saved.startsWith("Liste des fichiers du r\xe9pertoire "), saved.constData());
        QVERIFY2(saved.endsWith("\r\na.txt\r\nb.doc\r\nliste.txt"
                                + QByteArray(method == Method::InPlace ? "\r\nsecond.txt" : "")),
                 saved.constData());
        QCOMPARE(shareEntries(), entries);
    }

    // Escape while the replacement waits for the share to confirm it: the
    // replacement goes, and the share's late answer changes nothing.
    void escapeRemovesTheReplacement()
    {
        const QByteArray old = oldContent(3);
        plantTarget(old, Method::Replaced);
        const QStringList entries = shareEntries();
        openWindow();
        QVERIFY2(fs->block(u"share"_s, BlockingFs::Sync), qPrintable(fs->errorString()));
        QStringList whileHeld;
        const worker::BusyHook escape([&] {
            QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Sync), qPrintable(fs->errorString()));
            whileHeld = shareEntries();
            QTest::keyClick(form->DirectoryListBox1, Qt::Key_Escape);
        });
        save();
        QCOMPARE(whileHeld.size(), entries.size() + 1);
        QCOMPARE(boxesShown(), 1);
        QVERIFY2(MessageBox::lastText().startsWith(u"Opération abandonnée"_s), qPrintable(MessageBox::lastText()));

        // The share takes no other change of that file while it holds its
        // sync, so the removal waits for the share's answer.
        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QTRY_COMPARE(worker::running(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shareEntries(), entries, BlockingFs::answerTimeoutMs);
        QCOMPARE(readAll(fs->path(Target)), old);
        QCOMPARE(boxesShown(), 1);
    }

    // Closing the window while the replacement waits for the share: the
    // program ends with 0 at once, and the replacement goes although its
    // worker never runs again.
    void closingTheWindowRemovesTheReplacement()
    {
        const QByteArray old = oldContent(3);
        plantTarget(old, Method::Replaced);
        const QStringList entries = shareEntries();
        QVERIFY2(fs->block(u"share"_s, BlockingFs::Sync), qPrintable(fs->errorString()));
        QProcess helper;
        helper.setWorkingDirectory(fs->path(u"share"_s));
        helper.start(QStringLiteral(NORVALE_STARTUP_HELPER), {u"saveclose"_s, fs->path(Target)});
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Sync), qPrintable(fs->errorString()));
        QString output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(helper.readAllStandardOutput())).contains(u"exit="_s),
                                  qPrintable(output), BlockingFs::answerTimeoutMs);
        QVERIFY2(output.contains(u"waiting=yes\n"_s), qPrintable(output));
        QVERIFY2(output.contains(u"exit=0\n"_s), qPrintable(output));
        // The held worker keeps the process from going until the share
        // answers; it then goes without a word from its worker, and the
        // share takes the removal of the replacement that waited meanwhile.
        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QVERIFY(helper.waitForFinished(BlockingFs::answerTimeoutMs));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shareEntries(), entries, BlockingFs::answerTimeoutMs);
        QCOMPARE(readAll(fs->path(Target)), old);
    }
};

QTEST_MAIN(TestFailingShare)
#include "tst_failingshare.moc"
