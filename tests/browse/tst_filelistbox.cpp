// SPDX-License-Identifier: MIT
// The file list's reading on a worker thread: the busy pointer during a long
// read, a read cut short that changes nothing, and the start-up read-ahead
// taken by the first read only, one reading for the folder list too; a long
// list laid out and scrolled row by row.

#include "browse/core/FolderReader.h"
#include "browse/DirectoryListBox.h"
#include "browse/FileListBox.h"
#include "browse/FolderReadAhead.h"
#include "platform/core/ErrorText.h"
#include "platform/core/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/support/ReachableFolder.h"
#include "tests/support/Unprivileged.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList namesOf(const TFileListBox &list)
{
    return list.Items().toStringList();
}

} // namespace

class TestFileListBox : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    ReachableTemporaryDir otherFolder; // nobody enters its folders
    QTemporaryDir longFolder;
    static constexpr int LongCount = 300;
    static constexpr int RowHeight = 13;
    std::atomic<int> readsStarted = 0;
    std::optional<worker::StartHook> countReads;

    // A list of the current folder, read as when its window is created,
    // asking readAhead first when there is one.
    std::unique_ptr<TFileListBox> createdList(FolderReadAhead *readAhead = nullptr)
    {
        auto list = std::make_unique<TFileListBox>();
        list->askReadAhead(readAhead);
        list->Loaded();
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        QVERIFY(otherFolder.isValid());
        QVERIFY(longFolder.isValid());
        for (int i = 0; i < LongCount; ++i) {
            QFile file(longFolder.filePath(u"f%1.txt"_s.arg(i, 3, 10, QChar(u'0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QString &name : {u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void init()
    {
        QVERIFY(QDir::setCurrent(folder.path()));
        readsStarted = 0;
        countReads.emplace([this] { ++readsStarted; });
    }

    void cleanup()
    {
        QFile::remove(folder.filePath(u"nouveau.txt"_s));
        QDir(folder.path()).rmdir(u"sous-dossier"_s);
        // A read given up must not count in the next case.
        QTRY_COMPARE(worker::running(), 0);
    }

    void longReadShowsTheBusyPointer()
    {
        const auto list = createdList();
        std::optional<Qt::CursorShape> shapeWhileBusy;
        const worker::StartHook slow([] { QThread::msleep(3 * worker::BusyAfter.count()); });
        const worker::BusyHook busy([&shapeWhileBusy] {
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                shapeWhileBusy = cursor->shape();
        });
        list->setMask(u"*.txt"_s);
        QCOMPARE(shapeWhileBusy, Qt::WaitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(namesOf(*list), QStringList{u"lisez-moi.txt"_s});
    }

    // A press on another row of the folder list while the file list reads,
    // not yet released: the press is refused as a whole click is, so the
    // folder list keeps its row and its folder.
    void pressDuringAWaitLeavesTheFolderList()
    {
        TDirectoryListBox folders;
        folders.Loaded();
        folders.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&folders));
        const QString shownFolder = folders.Directory();
        const QModelIndex shownRow = folders.currentIndex();
        const QModelIndex root = folders.model()->index(0, 0);
        QVERIFY(shownRow.isValid() && root.isValid() && root != shownRow);
        const QPoint onRoot = folders.visualRect(root).center();
        const auto list = createdList();
        {
            const worker::StartHook slow([] { QThread::msleep(3 * worker::BusyAfter.count()); });
            const worker::BusyHook press(
                [&] { QTest::mousePress(folders.viewport(), Qt::LeftButton, Qt::NoModifier, onRoot); });
            list->setMask(u"*.txt"_s);
        }
        QCOMPARE(namesOf(*list), QStringList{u"lisez-moi.txt"_s});
        QCOMPARE(folders.currentIndex(), shownRow);
        QCOMPARE(folders.Directory(), shownFolder);
        QTest::mouseRelease(folders.viewport(), Qt::LeftButton, Qt::NoModifier, onRoot);
        QCOMPARE(folders.currentIndex(), shownRow);
    }

    // A folder removed while it is read again: the read is an error, and
    // the list keeps every name it showed rather than the part read.
    void readingCutShortKeepsTheNamesShown()
    {
        const QString removed = otherFolder.filePath(u"retire"_s);
        QVERIFY(QDir().mkdir(removed));
        // More names than one batch of the reading holds.
        constexpr int Count = 4000;
        for (int i = 0; i < Count; ++i) {
            QFile file(removed + u"/fichier-%1.txt"_s.arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir::setCurrent(removed));
        const auto list = createdList();
        QCOMPARE(list->Items().size(), Count);
        const ReadBatchHook removeFolder([&removed] { QDir(removed).removeRecursively(); });
        QVERIFY_THROWS_EXCEPTION(EInOutError, list->setMask(u"*.txt"_s));
        QCOMPARE(list->Items().size(), Count);
    }

    // Escape gives up entering a folder, and by the time the worker ends,
    // the folder shown has lost all its permissions (mode 000): the lists and
    // the current directory stay on the folder shown, and another folder
    // then opens with the process in it. Root searches any folder, so the
    // case acts as "nobody" meanwhile.
    void folderShownThatLosesSearchStaysShown()
    {
        const QString root = otherFolder.filePath(u"retour"_s);
        QVERIFY(QDir().mkpath(root + u"/montre"_s));
        QVERIFY(QDir().mkpath(root + u"/entre"_s));
        const QString shown = QDir(root + u"/montre"_s).canonicalPath();
        const QString entered = QDir(root + u"/entre"_s).canonicalPath();
        for (const QString &path : {otherFolder.path(), root, shown, entered})
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        QVERIFY(QDir::setCurrent(shown));
        TDirectoryListBox folders;
        folders.Loaded();
        QCOMPARE(folders.Directory(), shown);

        QSemaphore go;
        // However the case ends, the held worker goes on.
        const auto letGo = qScopeGuard([&go] { go.release(); });
        {
            const worker::StartHook held([&go] { go.acquire(); });
            const worker::BusyHook escape([&folders] { QTest::keyClick(&folders, Qt::Key_Escape); });
            QVERIFY_THROWS_EXCEPTION(EAbandoned, folders.enter([entered] { return openFolder(entered); }));
        }
        QCOMPARE(folders.Directory(), shown);

        const bool asNobody = ::geteuid() == 0;
        const auto restore = qScopeGuard([&] {
            if (asNobody)
                QCOMPARE(::seteuid(0), 0);
            QCOMPARE(::chmod(QFile::encodeName(shown).constData(), 0755), 0);
            QDir(root).removeRecursively();
        });
        QCOMPARE(::chmod(QFile::encodeName(shown).constData(), 0), 0);
        if (asNobody)
            QCOMPARE(::seteuid(Nobody.uid), 0);
        const int boxes = MessageBox::shownCount();
        go.release();
        QTRY_COMPARE(worker::running(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(folders.Directory(), shown);
        QCOMPARE(QDir::currentPath(), shown);
        QCOMPARE(MessageBox::shownCount(), boxes);

        folders.enter([entered] { return openFolder(entered); });
        QCOMPARE(folders.Directory(), entered);
        QCOMPARE(QDir::currentPath(), entered);
    }

    void readAheadServesTheFirstReadOfItsFolderAndMask_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("reads");
        QTest::newRow("same folder and mask") << true << TFileListBox::defaultMask() << 1;
        QTest::newRow("another mask") << true << u"*.exe"_s << 2;
        QTest::newRow("another folder") << false << TFileListBox::defaultMask() << 2;
    }

    void readAheadServesTheFirstReadOfItsFolderAndMask()
    {
        QFETCH(bool, sameFolder);
        QFETCH(QString, mask);
        QFETCH(int, reads);
        std::unique_ptr<TFileListBox> first;
        std::unique_ptr<TFileListBox> second;
        {
            FolderReadAhead readAhead(sameFolder ? QDir::currentPath() : otherFolder.path(), mask);
            first = createdList(&readAhead);
            // Spent: a later list reads the folder as it is now.
            QFile added(folder.filePath(u"nouveau.txt"_s));
            QVERIFY(added.open(QIODevice::WriteOnly));
            second = createdList(&readAhead);
        }
        // Counted once every read, the read-ahead's too, has ended: one that
        // no list took is given up when it goes, and ends on its own.
        QTRY_COMPARE(worker::running(), 0);
        QCOMPARE(readsStarted, reads + 1);
        QCOMPARE(namesOf(*first), (QStringList{u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}));
        QVERIFY(namesOf(*second).contains(u"nouveau.txt"_s));
    }

    // The folder list, which is created first, and the file list of the start
    // folder are both served by one reading of it.
    void readAheadServesTheFolderListToo()
    {
        QVERIFY(QDir(folder.path()).mkdir(u"sous-dossier"_s));
        std::unique_ptr<TDirectoryListBox> folders;
        std::unique_ptr<TFileListBox> files;
        {
            FolderReadAhead readAhead(QDir::currentPath(), TFileListBox::defaultMask());
            folders = std::make_unique<TDirectoryListBox>();
            folders->askReadAhead(&readAhead);
            folders->Loaded();
            files = createdList(&readAhead);
        }
        QCOMPARE(readsStarted, 1);
        QCOMPARE(folders->Entries().constLast().text, u"sous-dossier"_s);
        QCOMPARE(namesOf(*files), (QStringList{u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}));
    }

    // Rows as tall as the item height and as wide as the list, whole rows scrolled, keys moving
    // by rows and pages; End shows the last row at the bottom. The list has room for seven rows
    // and part of an eighth.
    void longListScrollsRowByRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("topRow");
        constexpr int last = LongCount - 1;
        QTest::newRow("down") << 0 << int(Qt::Key_Down) << 1 << 0;
        QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 6 << 0;
        QTest::newRow("page down again") << 6 << int(Qt::Key_PageDown) << 12 << 6;
        QTest::newRow("end") << 0 << int(Qt::Key_End) << last << LongCount - 7;
        QTest::newRow("page up from the end") << last << int(Qt::Key_PageUp) << last - 6 << LongCount - 7;
        QTest::newRow("right stays") << 5 << int(Qt::Key_Right) << 5 << 0;
        QTest::newRow("home") << last << int(Qt::Key_Home) << 0 << 0;
    }

    void longListScrollsRowByRow()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        QFETCH(int, topRow);
        QVERIFY(QDir::setCurrent(longFolder.path()));
        const auto list = createdList();
        list->setItemHeight(RowHeight);
        list->resize(145, 7 * RowHeight + RowHeight / 2 + 2 * list->frameWidth());
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));

        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(list->model()->rowCount(), LongCount);
        QCOMPARE(bar->pageStep(), 7);
        QCOMPARE(bar->maximum(), LongCount - 7);
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QCOMPARE(second, QRect(0, RowHeight, list->viewport()->width(), RowHeight));
        QCOMPARE(list->indexAt(second.center()).row(), 1);

        list->setCurrentIndex(list->model()->index(from, 0));
        QTest::keyClick(list.get(), Qt::Key(key));
        QCOMPARE(list->currentIndex().row(), to);
        QCOMPARE(bar->value(), topRow);
    }
};

QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
