// SPDX-License-Identifier: MIT
// Start-up loads Qt's own texts in the user's language: run with a French
// locale, the running program's save dialog is titled in French.

#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString saveDialogTitle;

// Runs as the program's application object is made: once the window is up,
// reads the title a save dialog gets, then closes the window.
void inspectOnceRunning()
{
    QTimer::singleShot(0, [] {
        // A file dialog keeps its history in the user's settings as it goes:
        // the program keeps none, and neither does its test.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, u"/dev/null"_s);
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        saveDialogTitle = dialog.windowTitle();
        QApplication::closeAllWindows();
    });
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveDialogInTheUsersLanguage()
    {
        const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(translations + u"/qtbase_fr.qm"_s))
            QSKIP("Qt's French translations are not installed (package qt6-translations-l10n)");
        QCOMPARE(qEnvironmentVariable("LC_ALL"), u"fr_FR.UTF-8"_s);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir::setCurrent(folder.path()));
        qAddPreRoutine(inspectOnceRunning);
        char name[] = "norvale";
        char *argv[] = {name, nullptr};
        QCOMPARE(runNorvale(1, argv), 0);
        QCOMPARE(saveDialogTitle, u"Enregistrer sous"_s);
    }
};

QTEST_APPLESS_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
