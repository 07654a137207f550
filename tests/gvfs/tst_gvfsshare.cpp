// SPDX-License-Identifier: MIT
// The real window with a real gvfs SMB share (tests/gvfs/with-gvfs-share.sh
// mounts it): the share is a network drive named by server and share, and
// choosing it opens it; mounted or unmounted while the window runs, it joins
// or leaves the list; with its server stopped, the drives are still read
// at once, from the gvfs folder's entries.

#include "app/Unit1.h"
#include "browse/core/CurrentFolder.h"
#include "browse/core/Volumes.h"
#include "platform/MessageBox.h"
#include "tests/support/WindowFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class TestGvfsShare : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    std::unique_ptr<TForm1> form;
    QTemporaryDir local;
    QString share;
    QString session;
    QString url;

    int driveOf(const QString &mountPoint) const
    {
        const QList<Volume> &volumes = form->DriveComboBox1->Volumes();
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            if (volumes[i].mountPoint == mountPoint)
                return int(i);
        }
        return -1;
    }

    // Stops or resumes every process of smbd's session.
    bool signalServer(const QString &signal)
    {
        return QProcess::execute(u"pkill"_s, {u"-"_s + signal, u"-s"_s, session}) == 0;
    }

    // As the file manager mounts and unmounts it: through gvfsd.
    bool gio(const QString &action)
    {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(u"gio"_s, {u"mount"_s, action, url});
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        share = qEnvironmentVariable("NORVALE_GVFS_SHARE");
        session = qEnvironmentVariable("NORVALE_SMBD_SESSION");
        url = qEnvironmentVariable("NORVALE_GVFS_URL");
        QVERIFY2(!share.isEmpty() && !session.isEmpty() && !url.isEmpty(), "run by tests/gvfs/with-gvfs-share.sh");
        QVERIFY2(QFileInfo::exists(share + u"/a.txt"_s), qPrintable(share));
        QVERIFY(local.isValid());
        fixture.emplace();
    }

    void cleanup()
    {
        signalServer(u"CONT"_s);
        form.reset();
        if (!QFileInfo::exists(share))
            gio(u"-a"_s);
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
    }

    void cleanupTestCase() { fixture.reset(); }

    void theShareIsANetworkDrive()
    {
        QVERIFY(QDir::setCurrent(local.path()));
        form = std::make_unique<TForm1>();
        form->show();
        QTRY_VERIFY(driveOf(share) >= 0);
        const int drive = driveOf(share);
        QCOMPARE(form->DriveComboBox1->itemText(drive), share + u" //127.0.0.1:4450/share"_s);
        QCOMPARE(form->DriveComboBox1->Volumes()[drive].kind, DriveKind::Network);

        const int shown = MessageBox::shownCount();
        form->DriveComboBox1->setCurrentIndex(drive);
        QCOMPARE(MessageBox::shownCount(), shown);
        QCOMPARE(form->DirectoryListBox1->Directory(), share);
        QCOMPARE(currentFolder(), share);
        QVERIFY(form->FileListBox1->Items().toStringList().contains(u"a.txt"_s));
        QCOMPARE(form->DriveComboBox1->currentIndex(), drive);
    }

    // gvfs shares leave the mount table as it is: the list follows gvfsd's
    // word that a share came or went, and keeps the drive chosen.
    void aShareMountedWhileTheWindowRunsJoinsTheList()
    {
        QVERIFY(QDir::setCurrent(local.path()));
        form = std::make_unique<TForm1>();
        form->show();
        QTRY_VERIFY(driveOf(share) >= 0);
        const QString chosen = form->DriveComboBox1->Drive();
        QVERIFY(!chosen.isEmpty());
        QVERIFY(chosen != share);

        QVERIFY(gio(u"-u"_s));
        QTRY_COMPARE(driveOf(share), -1);
        QCOMPARE(form->DriveComboBox1->Drive(), chosen);
        QCOMPARE(form->DriveComboBox1->currentIndex(), driveOf(chosen));

        QVERIFY(gio(u"-a"_s));
        QTRY_VERIFY(driveOf(share) >= 0);
        QCOMPARE(form->DriveComboBox1->itemText(driveOf(share)), share + u" //127.0.0.1:4450/share"_s);
        QCOMPARE(form->DriveComboBox1->Drive(), chosen);
        QCOMPARE(form->DriveComboBox1->currentIndex(), driveOf(chosen));
        QCOMPARE(form->DirectoryListBox1->Directory(), local.path());
        // gvfsd-fuse's kernel cache still holds the share's absence for a
        // moment (about a second here); the next case enters the share.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(share + u"/a.txt"_s), 30000);
    }

    // The gvfs folder lists its shares without entering them: a share whose
    // server does not answer is named all the same, at once.
    void aStoppedServerDoesNotHoldTheDrives()
    {
        QVERIFY(signalServer(u"STOP"_s));
        // The share itself no longer answers.
        QProcess inside;
        inside.start(u"ls"_s, {share + u"/Reports"_s});
        QVERIFY(!inside.waitForFinished(2000));
        auto read = std::async(std::launch::async, [] { return readDesktopDrives(thisMachineMountInfo()); });
        // Generous: a read that waits on the server never ends.
        QVERIFY(read.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
        const DesktopDrives desktop = read.get();
        QCOMPARE(desktop.shares.size(), 1);
        QCOMPARE(desktop.shares.first().mountPoint, share);

        QVERIFY(QDir::setCurrent(local.path()));
        form = std::make_unique<TForm1>();
        form->show();
        QTRY_VERIFY(driveOf(share) >= 0);
        QCOMPARE(form->DirectoryListBox1->Directory(), local.path());
        QVERIFY(signalServer(u"CONT"_s));
        QVERIFY(inside.waitForFinished(30000));
    }
};

QTEST_MAIN(TestGvfsShare)
#include "tst_gvfsshare.moc"
