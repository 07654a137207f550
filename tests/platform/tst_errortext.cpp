// SPDX-License-Identifier: MIT
#include "platform/core/ErrorText.h"
#include "platform/core/Exceptions.h"

#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;

// Checks how an error becomes text in two separate steps: EInOutError turns a system errno or a
// fixed code into a message, and errorBoxText() decides whether a message gets a closing period.
// The messages are therefore compared without a period here. Each table-driven test takes its rows
// from the _data() slot of the same name, while fixedCodes() needs no table.
class TestErrorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // There is no last character to judge, so nothing is added.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("letter") << u"Disque plein"_s << u"Disque plein."_s;
        QTest::newRow("digit") << u"Erreur E/S 21"_s << u"Erreur E/S 21."_s;
        QTest::newRow("period") << u"Fin."_s << u"Fin."_s;
        QTest::newRow("blank") << u"Fin "_s << u"Fin "_s;
        QTest::newRow("closing parenthesis")
            << u"Index de liste hors limites (3)"_s << u"Index de liste hors limites (3)"_s;
        QTest::newRow("comma") << u"a,"_s << u"a,"_s;
        QTest::newRow("hyphen") << u"a-"_s << u"a-"_s;
        // The rows agree with a comparison by character code: '/' is 0x2F, just above '.' at 0x2E,
        // and gets a period, while ')' 0x29, ',' 0x2C and '-' 0x2D lie below it and get none.
        QTest::newRow("slash sorts after the period") << u"/tmp/"_s << u"/tmp/."_s;
        QTest::newRow("accented letter") << u"Accès refusé"_s << u"Accès refusé."_s;
        QTest::newRow("path to a text file")
            << u"Impossible de créer le fichier /tmp/a.txt"_s << u"Impossible de créer le fichier /tmp/a.txt."_s;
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
        QTest::newRow("no such file") << ENOENT << u"Fichier introuvable"_s;
        QTest::newRow("not a folder") << ENOTDIR << u"Nom de fichier incorrect"_s;
        QTest::newRow("name too long") << ENAMETOOLONG << u"Nom de fichier incorrect"_s;
        QTest::newRow("too many open files") << EMFILE << u"Trop de fichiers ouverts"_s;
        QTest::newRow("access refused") << EACCES << u"Accès au fichier refusé"_s;
        QTest::newRow("not permitted") << EPERM << u"Accès au fichier refusé"_s;
        // EIO is 5 on Linux, the code of "access refused" in the table: the
        // system's own number must not be read as a table code.
        QTest::newRow("other: the system's number") << EIO << u"Erreur E/S %1"_s.arg(EIO);
        // The number differs between systems, so the expected text is built from the constant.
        QTest::newRow("link loop") << ELOOP << u"Erreur E/S %1"_s.arg(ELOOP);
    }

    void ioErrorMessages()
    {
        QFETCH(int, err);
        QFETCH(QString, message);
        QCOMPARE(EInOutError::fromErrno(err).Message(), message);
    }

    void fixedCodes()
    {
        // The constructor takes the code directly, without the errno translation that fromErrno()
        // does.
        QCOMPARE(EInOutError(100).Message(), u"Lecture au-delà de la fin de fichier"_s);
        QCOMPARE(EInOutError(101).Message(), u"Disque plein"_s);
        QCOMPARE(EInOutError(106).Message(), u"Saisie numérique incorrecte"_s);
    }
};

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
