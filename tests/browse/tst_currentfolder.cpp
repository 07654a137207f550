#include "CurrentFolder.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "Unprivileged.h"

#include <QTest>

#include <cerrno>
#include <functional>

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
        EnterFolder(folder);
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
    QTemporaryDir m_root;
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
        ChangeFolder(m_root.path());
        m_start = CurrentFolder();
    }

    void cleanupTestCase()
    {
        ChangeFolder(QDir::rootPath());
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
        QCOMPARE(EnterFolder(m_root.filePath(folder)), expected);
        QCOMPARE(CurrentFolder(), expected);
        QCOMPARE(QFileInfo(u"."_s).canonicalFilePath(), expected);
    }

    void entersRoot()
    {
        QCOMPARE(EnterFolder(u"/"_s), u"/"_s);
        QCOMPARE(CurrentFolder(), u"/"_s);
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
            EnterFolder(m_root.filePath(folder));
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), code);
            QCOMPARE(error.Message(), message);
        }
        QCOMPARE(CurrentFolder(), m_start);

        try {
            ChangeFolder(m_root.filePath(folder));
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.ErrorCode(), code);
        }
        QCOMPARE(CurrentFolder(), m_start);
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
                ChangeFolder(unreadable);
            } catch (const EInOutError &) {
                return false;
            }
            return enterError(locked) == 5 && enterError(locked + u"/inner"_s) == 5
                && CurrentFolder() == expectedUnreadable;
        });
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(unreadable).constData(), 0755), 0);
        if (result < 0)
            QSKIP("cannot run as an unprivileged user here");
        QCOMPARE(result, 1);
    }
};

QTEST_GUILESS_MAIN(TestCurrentFolder)
#include "tst_currentfolder.moc"
