// SPDX-License-Identifier: MIT
#include "ErrorText.h"
#include "Exceptions.h"

#include <QTest>

#include <cerrno>

class TestErrorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("letter") << QStringLiteral("Disque plein") << QStringLiteral("Disque plein.");
        QTest::newRow("digit") << QStringLiteral("Erreur E/S 21") << QStringLiteral("Erreur E/S 21.");
        QTest::newRow("period") << QStringLiteral("Fin.") << QStringLiteral("Fin.");
        QTest::newRow("blank") << QStringLiteral("Fin ") << QStringLiteral("Fin ");
        QTest::newRow("closing parenthesis") << QStringLiteral("Index de liste hors limites (3)")
                                             << QStringLiteral("Index de liste hors limites (3)");
        QTest::newRow("comma") << QStringLiteral("a,") << QStringLiteral("a,");
        QTest::newRow("hyphen") << QStringLiteral("a-") << QStringLiteral("a-");
        QTest::newRow("slash sorts after the period") << QStringLiteral("/tmp/") << QStringLiteral("/tmp/.");
        QTest::newRow("accented letter") << QStringLiteral("Accès refusé") << QStringLiteral("Accès refusé.");
        QTest::newRow("path to a text file") << QStringLiteral("Impossible de créer le fichier /tmp/a.txt")
                                             << QStringLiteral("Impossible de créer le fichier /tmp/a.txt.");
    }

    void periodRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(message), shown);
    }

    void ioErrorMessages_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such file") << ENOENT << QStringLiteral("Fichier introuvable");
        QTest::newRow("not a folder") << ENOTDIR << QStringLiteral("Nom de fichier incorrect");
        QTest::newRow("name too long") << ENAMETOOLONG << QStringLiteral("Nom de fichier incorrect");
        QTest::newRow("too many open files") << EMFILE << QStringLiteral("Trop de fichiers ouverts");
        QTest::newRow("access refused") << EACCES << QStringLiteral("Accès au fichier refusé");
        QTest::newRow("not permitted") << EPERM << QStringLiteral("Accès au fichier refusé");
        // EIO is 5 on Linux, the code of "access refused" in the table: the
        // system's own number must not be read as a table code.
        QTest::newRow("other: the system's number") << EIO << QStringLiteral("Erreur E/S %1").arg(EIO);
        QTest::newRow("link loop") << ELOOP << QStringLiteral("Erreur E/S %1").arg(ELOOP);
    }

    void ioErrorMessages()
    {
        QFETCH(int, err);
        QFETCH(QString, message);
        QCOMPARE(EInOutError::fromErrno(err).Message(), message);
    }

    void fixedCodes()
    {
        QCOMPARE(EInOutError(100).Message(), QStringLiteral("Lecture au-delà de la fin de fichier"));
        QCOMPARE(EInOutError(101).Message(), QStringLiteral("Disque plein"));
        QCOMPARE(EInOutError(106).Message(), QStringLiteral("Saisie numérique incorrecte"));
    }
};

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
