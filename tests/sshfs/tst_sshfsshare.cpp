// SPDX-License-Identifier: MIT
// The real window with a real sshfs share (tests/sshfs/with-sshfs-share.sh
// mounts it): the share is a network drive named by its source, whose path
// keeps its case, the drive of the folders inside it, and choosing it again
// after another drive opens the folder last shown there.

#include "app/Unit1.h"
#include "browse/core/CurrentFolder.h"
#include "browse/core/Volumes.h"
#include "platform/MessageBox.h"
#include "tests/support/WindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

class TestSshfsShare : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    QString share;
    QString source;

    static int driveOf(const TForm1 &form, const QString &mountPoint)
    {
        const QList<Volume> &volumes = form.DriveComboBox1->Volumes();
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            if (volumes[i].mountPoint == mountPoint)
                return int(i);
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        share = qEnvironmentVariable("NORVALE_SSHFS_SHARE");
        source = qEnvironmentVariable("NORVALE_SSHFS_SOURCE");
        QVERIFY2(!share.isEmpty() && !source.isEmpty(), "run by tests/sshfs/with-sshfs-share.sh");
        QVERIFY2(QFileInfo::exists(share + u"/Jean/a.txt"_s), qPrintable(share));
        fixture.emplace();
    }

    void cleanupTestCase()
    {
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        fixture.reset();
    }

    void theShareIsANetworkDrive()
    {
        const QString folder = share + u"/Jean"_s;
        QVERIFY(QDir::setCurrent(folder));
        const int boxes = MessageBox::shownCount();
        TForm1 form;
        form.show();
        const int drive = driveOf(form, share);
        QVERIFY(drive >= 0);
        QCOMPARE(form.DriveComboBox1->currentIndex(), drive);
        QCOMPARE(form.DriveComboBox1->itemText(drive), share + u' ' + source);
        QVERIFY2(source.contains(u"/Remote/Home"_s), qPrintable(source));
        QCOMPARE(form.DriveComboBox1->Volumes()[drive].kind, DriveKind::Network);
        QVERIFY(form.FileListBox1->Items().toStringList().contains(u"a.txt"_s));

        form.DriveComboBox1->setCurrentIndex(0);
        QCOMPARE(form.DirectoryListBox1->Directory(), u"/"_s);
        form.DriveComboBox1->setCurrentIndex(drive);
        QCOMPARE(form.DirectoryListBox1->Directory(), folder);
        QCOMPARE(currentFolder(), folder);
        QCOMPARE(MessageBox::shownCount(), boxes);
    }
};

QTEST_MAIN(TestSshfsShare)
#include "tst_sshfsshare.moc"
