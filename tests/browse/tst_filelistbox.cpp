// SPDX-License-Identifier: MIT
// The file list's reading on a worker thread: the busy pointer during a long
// read, and the start-up read-ahead taken by the first read only.

#include "FileListBox.h"
#include "Worker.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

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
    QTemporaryDir otherFolder;
    std::atomic<int> readsStarted = 0;

    // A list of the current folder, read as when its window is created.
    std::unique_ptr<TFileListBox> createdList()
    {
        auto list = std::make_unique<TFileListBox>();
        list->Loaded();
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        QVERIFY(otherFolder.isValid());
        for (const QString &name : {u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void init()
    {
        QVERIFY(QDir::setCurrent(folder.path()));
        readsStarted = 0;
        worker::setStartHook([this] { ++readsStarted; });
    }

    void cleanup()
    {
        worker::clearHooks();
        QFile::remove(folder.filePath(u"nouveau.txt"_s));
    }

    void longReadShowsTheBusyPointer()
    {
        const auto list = createdList();
        std::optional<Qt::CursorShape> shapeWhileBusy;
        worker::setStartHook([] { QThread::msleep(3 * worker::busyAfter.count()); });
        worker::setBusyHook([&shapeWhileBusy] {
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                shapeWhileBusy = cursor->shape();
        });
        list->setMask(u"*.txt"_s);
        QCOMPARE(shapeWhileBusy, Qt::WaitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(namesOf(*list), QStringList{u"lisez-moi.txt"_s});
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
            const FileListReadAhead readAhead(sameFolder ? QDir::currentPath() : otherFolder.path(), mask);
            first = createdList();
            // Spent: a later list reads the folder as it is now.
            QFile added(folder.filePath(u"nouveau.txt"_s));
            QVERIFY(added.open(QIODevice::WriteOnly));
            second = createdList();
        }
        // Counted once every read, the read-ahead's too, has ended.
        QCOMPARE(readsStarted, reads + 1);
        QCOMPARE(namesOf(*first), (QStringList{u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}));
        QVERIFY(namesOf(*second).contains(u"nouveau.txt"_s));
    }
};

QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
