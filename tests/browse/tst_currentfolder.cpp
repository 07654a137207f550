// SPDX-License-Identifier: MIT
#include "browse/core/CurrentFolder.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/DeepTree.h"
#include "tests/support/ReachableFolder.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QTest>

#include <cerrno>
#include <climits>
#include <functional>
#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The code of the I/O error that entering folder raises, 0 for none.
int enterError(const QString &folder)
{
    try {
        enterFolder(folder);
    } catch (const EInOutError &error) {
        return error.ErrorCode();
    }
    return 0;
}

} // namespace

class TestCurrentFolder : public QObject
{
    Q_OBJECT

private:
    ReachableTemporaryDir m_root; // nobody enters its folders
    QString m_start;
    QString m_canonicalRoot;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_canonicalRoot = QFileInfo(m_root.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(m_root.filePath(u"a/b c/d"_s)));
        QVERIFY(QFile::link(m_root.filePath(u"a/b c"_s), m_root.filePath(u"link"_s)));
        QVERIFY(QFile::link(m_root.filePath(u"loop"_s), m_root.filePath(u"loop"_s)));
        QFile file(m_root.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void init()
    {
        changeFolder(m_root.path());
        m_start = currentFolder();
    }

    void cleanupTestCase()
    {
        changeFolder(QDir::rootPath());
        // Deeper than any path, and with names QDir cannot spell.
        QVERIFY(removeTree(encodeFileName(m_root.path())));
    }

    void enters_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reported");

        QTest::newRow("nested") << u"a/b c/d"_s << u"a/b c/d"_s;
        QTest::newRow("first level") << u"a"_s << u"a"_s;
        QTest::newRow("through a link: the system's own path") << u"link"_s << u"a/b c"_s;
    }

    void enters()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reported);
        const QString expected = m_canonicalRoot + u'/' + reported;
        QCOMPARE(enterFolder(m_root.filePath(folder)), expected);
        QCOMPARE(currentFolder(), expected);
        QCOMPARE(QFileInfo(u"."_s).canonicalFilePath(), expected);
    }

    void entersRoot()
    {
        QCOMPARE(enterFolder(u"/"_s), u"/"_s);
        QCOMPARE(currentFolder(), u"/"_s);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        QTest::newRow("missing") << u"missing"_s << 2 << u"Fichier introuvable"_s;
        QTest::newRow("missing parent") << u"missing/d"_s << 2 << u"Fichier introuvable"_s;
        QTest::newRow("a file") << u"file"_s << 3 << u"Nom de fichier incorrect"_s;
        QTest::newRow("a link loop: the system's own code") << u"loop"_s << ELOOP << u"Erreur E/S %1"_s.arg(ELOOP);
    }

    void failures()
    {
        QFETCH(QString, folder);
        QFETCH(int, code);
        QFETCH(QString, message);
        try {
            enterFolder(m_root.filePath(folder));
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), code);
            QCOMPARE(error.Message(), message);
        }
        QCOMPARE(currentFolder(), m_start);

        try {
            changeFolder(m_root.filePath(folder));
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), code);
        }
        QCOMPARE(currentFolder(), m_start);
    }

    // A folder that may not be entered: access denied, and the previous
    // current directory is back, even when that one cannot be read.
    void accessDenied()
    {
        const QString locked = m_root.filePath(u"locked"_s);
        const QString unreadable = m_root.filePath(u"unreadable"_s);
        QVERIFY(QDir().mkpath(locked + u"/inner"_s));
        QVERIFY(QDir().mkdir(unreadable));
        QCOMPARE(::chmod(QFile::encodeName(m_root.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0000), 0);
        QCOMPARE(::chmod(QFile::encodeName(unreadable).constData(), 0111), 0);
        const QString expectedUnreadable = m_canonicalRoot + u"/unreadable"_s;
        const int result = runUnprivileged([&] {
            try {
                changeFolder(unreadable);
            } catch (const EInOutError &) {
                return false;
            }
            return enterError(locked) == 5 && enterError(locked + u"/inner"_s) == 5
                && currentFolder() == expectedUnreadable;
        });
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(unreadable).constData(), 0755), 0);
        if (result < 0)
            QSKIP("cannot run as an unprivileged user here");
        QCOMPARE(result, 1);
    }

    // Names whose bytes are not UTF-8 (Latin-1 "été") are entered as they
    // are, also through a link with a plain name, which reports the target.
    void undecodableNames()
    {
        const QByteArray root = encodeFileName(m_canonicalRoot);
        QCOMPARE(::mkdir((root + "/\xe9t\xe9").constData(), 0755), 0);
        QCOMPARE(::mkdir((root + "/\xe9t\xe9/f\xe8").constData(), 0755), 0);
        QCOMPARE(::mkdir((root + "/\xe9t\xe9/f\xe9").constData(), 0755), 0);
        QCOMPARE(::symlink("\xe9t\xe9", (root + "/plain").constData()), 0);

        const QString folder = decodeFileName(root + "/\xe9t\xe9");
        QCOMPARE(enterFolder(folder), folder);
        QCOMPARE(cwdBytes(), root + "/\xe9t\xe9");
        QCOMPARE(currentFolder(), folder);
        QCOMPARE(enterFolder(decodeFileName(root + "/\xe9t\xe9/f\xe9")), decodeFileName(root + "/\xe9t\xe9/f\xe9"));
        QCOMPARE(cwdBytes(), root + "/\xe9t\xe9/f\xe9");
        changeFolder(decodeFileName(root + "/\xe9t\xe9/f\xe8"));
        QCOMPARE(cwdBytes(), root + "/\xe9t\xe9/f\xe8");
        QCOMPARE(enterFolder(m_root.filePath(u"plain"_s)), folder);
        QCOMPARE(cwdBytes(), root + "/\xe9t\xe9");
    }

    // Paths over the system's limit: refused before anything is done, also
    // when a short path leads there through links; a current directory that
    // deep has no name.
    void overTheLimit()
    {
        const QByteArray level(200, 'd');
        const QByteArray base = encodeFileName(m_canonicalRoot) + "/deep";
        QCOMPARE(::mkdir(base.constData(), 0755), 0);
        const int deepest = makeDeepTree(base, PATH_MAX, level);
        QVERIFY(deepest >= 0);

        QByteArray spelled = base;
        while (spelled.size() < PATH_MAX)
            spelled += '/' + level;
        QCOMPARE(enterError(decodeFileName(spelled)), 3);
        QCOMPARE(currentFolder(), m_start);
        try {
            changeFolder(decodeFileName(spelled));
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), 3);
            QCOMPARE(error.Message(), u"Nom de fichier incorrect"_s);
        }
        QCOMPARE(currentFolder(), m_start);

        // Two links, each of a part of the depth.
        QByteArray firstHalf = "deep";
        for (int i = 0; i < 10; ++i)
            firstHalf += '/' + level;
        QByteArray secondHalf = level;
        while (firstHalf.size() + secondHalf.size() < PATH_MAX)
            secondHalf += '/' + level;
        QCOMPARE(::symlink(firstHalf.constData(), encodeFileName(m_root.filePath(u"jump"_s)).constData()), 0);
        QCOMPARE(::symlink(secondHalf.constData(), encodeFileName(m_root.filePath(u"jump/further"_s)).constData()), 0);
        QCOMPARE(enterError(m_root.filePath(u"jump/further"_s)), 3);
        QCOMPARE(currentFolder(), m_start);
        QCOMPARE(cwdBytes(), encodeFileName(m_start));

        QCOMPARE(::fchdir(deepest), 0);
        ::close(deepest);
        try {
            currentFolder();
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), 3);
        }
    }

    // The folder shown loses its search permission: entering a subfolder
    // fails, and the current directory stays in the folder shown.
    void shownFolderLosesSearchPermission()
    {
        const QString shown = m_root.filePath(u"shown"_s);
        QVERIFY(QDir().mkpath(shown + u"/sub"_s));
        QCOMPARE(::chmod(QFile::encodeName(m_root.path()).constData(), 0755), 0);
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(shown).constData(), 65534, 65534), 0);
        const QByteArray expected = encodeFileName(m_canonicalRoot + u"/shown"_s);
        const int result = runUnprivileged([&] {
            changeFolder(shown);
            if (::chmod(".", 0600) != 0)
                return false;
            const bool refused = enterError(shown + u"/sub"_s) == 5 && cwdBytes() == expected;
            const bool parentStillOpens = enterFolder(m_root.path()) == m_canonicalRoot;
            ::chmod(QFile::encodeName(shown).constData(), 0755);
            return refused && parentStillOpens;
        });
        QCOMPARE(::chmod(QFile::encodeName(shown).constData(), 0755), 0);
        if (result < 0)
            QSKIP("cannot run as an unprivileged user here");
        QCOMPARE(result, 1);
    }

    // The folder shown loses all its permissions (mode 000) before a move
    // away from it is checked, or before it is made: the check never leaves
    // the folder shown, a move still wanted is made as always, and a move no
    // longer wanted leaves the process where it was.
    void moveAwayFromAFolderThatLostSearch_data()
    {
        QTest::addColumn<bool>("lostBeforeCheck");
        QTest::addColumn<bool>("kept");
        QTest::newRow("lost before the check, kept") << true << true;
        QTest::newRow("lost before the check, no longer wanted") << true << false;
        QTest::newRow("lost before the move, kept") << false << true;
        QTest::newRow("lost before the move, no longer wanted") << false << false;
    }

    void moveAwayFromAFolderThatLostSearch()
    {
        QFETCH(bool, lostBeforeCheck);
        QFETCH(bool, kept);
        const QString shown = m_root.filePath(u"left"_s);
        QVERIFY(QDir().mkpath(shown));
        QCOMPARE(::chmod(QFile::encodeName(m_root.path()).constData(), 0755), 0);
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(shown).constData(), 65534, 65534), 0);
        const QByteArray shownBytes = encodeFileName(m_canonicalRoot + u"/left"_s);
        const QString target = m_canonicalRoot + u"/a/b c"_s;
        const int result = runUnprivileged([&] {
            changeFolder(shown);
            const auto loseSearch = [] { return ::chmod(".", 0) == 0; };
            if (lostBeforeCheck && !loseSearch())
                return false;
            const OpenedFolder opened = openFolder(target);
            const bool checkedInPlace = cwdBytes() == shownBytes && opened.name() == target;
            if (!lostBeforeCheck && !loseSearch())
                return false;
            {
                FolderChoice choice(opened);
                if (kept) {
                    followChosenFolder();
                    choice.keep();
                }
            }
            ::chmod(QFile::encodeName(shown).constData(), 0755);
            return checkedInPlace && cwdBytes() == (kept ? encodeFileName(target) : shownBytes);
        });
        QCOMPARE(::chmod(QFile::encodeName(shown).constData(), 0755), 0);
        if (result < 0)
            QSKIP("cannot run as an unprivileged user here");
        QCOMPARE(result, 1);
    }

    // A drive change opens the folder last shown on the volume, or its mount
    // point once that folder is gone; a mount point that is gone is an error
    // that changes nothing.
    void driveChange()
    {
        const QString volume = m_root.filePath(u"volume"_s);
        const QString inner = volume + u"/inner"_s;
        QVERIFY(QDir().mkpath(inner));
        QCOMPARE(enterDrive(inner, volume), m_canonicalRoot + u"/volume/inner"_s);
        QCOMPARE(enterDrive(volume, volume), m_canonicalRoot + u"/volume"_s);
        changeFolder(m_root.path());
        QVERIFY(QDir().rmdir(inner));
        QCOMPARE(enterDrive(inner, volume), m_canonicalRoot + u"/volume"_s);
        changeFolder(m_root.path());
        QVERIFY(QDir().rmdir(volume));
        try {
            enterDrive(inner, volume);
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), 2);
        }
        QCOMPARE(currentFolder(), m_start);
    }

    // Opening a folder checks it and names it without moving; the move comes
    // with the choice, and a choice given back leaves the folder chosen before
    // as the one a late move lands in.
    void openThenMove_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept") << true;
        QTest::newRow("no longer wanted") << false;
    }

    void openThenMove()
    {
        QFETCH(bool, kept);
        const OpenedFolder opened = openFolder(m_root.filePath(u"link"_s));
        QCOMPARE(opened.name(), m_canonicalRoot + u"/a/b c"_s);
        QCOMPARE(currentFolder(), m_start);
        {
            FolderChoice choice(opened);
            followChosenFolder();
            QCOMPARE(currentFolder(), opened.name());
            if (kept)
                choice.keep();
        }
        followChosenFolder();
        QCOMPARE(currentFolder(), kept ? opened.name() : m_start);
    }

    // Choices given back out of order: one given back after a later choice
    // changes nothing, and the newest stays the one followed.
    void theNewestChoiceWins()
    {
        const OpenedFolder first = openFolder(m_root.filePath(u"a"_s));
        const OpenedFolder newest = openFolder(m_root.filePath(u"a/b c/d"_s));
        auto earlier = std::make_unique<FolderChoice>(first);
        FolderChoice later(newest);
        earlier.reset();
        followChosenFolder();
        QCOMPARE(currentFolder(), newest.name());
        later.keep();
    }

    // A folder is named as the system names it, also when its name reads as
    // the system's mark of a removed one; a removed current directory cannot
    // be chosen.
    void removedFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("removed") << u"gone"_s << true;
        QTest::newRow("named like a removed folder") << u"kept (deleted)"_s << false;
    }

    void removedFolders()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        const QString folder = m_root.filePath(name);
        QVERIFY(QDir().mkdir(folder));
        changeFolder(folder);
        if (removed)
            QVERIFY(QDir().rmdir(folder));
        try {
            chooseCurrentFolder();
            QVERIFY(!removed);
            QCOMPARE(openFolder(u"."_s).name(), m_canonicalRoot + u'/' + name);
        } catch (const EInOutError &error) {
            QVERIFY(removed);
            QCOMPARE(error.ErrorCode(), 2);
        }
        changeFolder(m_root.path());
        QDir().rmdir(folder);
    }
};

QTEST_GUILESS_MAIN(TestCurrentFolder)
#include "tst_currentfolder.moc"
