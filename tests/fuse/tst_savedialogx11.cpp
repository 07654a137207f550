// SPDX-License-Identifier: MIT
// The save dialog on a real X display, its helper held by a share that does
// not answer (the test's FUSE file system holding the folder it was given):
// the window goes on answering, and Escape typed into the held dialog or into
// the window ends it at once, its windows gone from the display, with nothing
// written; the dialog stands over the window as its dialog.

#include "app/Unit1.h"
#include "platform/MessageBox.h"
#include "platform/Worker.h"
#include "tests/support/BlockingFs.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The driven helper's windows on the display, as their ids in decimal.
QStringList helperWindows()
{
    QProcess search;
    search.start(u"xdotool"_s, {u"search"_s, u"--classname"_s, u"norvale_savedialog_driver"_s});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// What xprop tells of a window's property.
QString propertyOf(const QString &window, const QString &property)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, window, property});
    xprop.waitForFinished();
    return QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSaveDialogX11 : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<BlockingFs> fs;
    std::unique_ptr<TForm1> form;

private Q_SLOTS:
    void initTestCase()
    {
        if (!BlockingFs::deviceAvailable())
            QSKIP("/dev/fuse is absent: this machine offers no FUSE file systems");
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        fixture.emplace();
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        qputenv("HOME", QFile::encodeName(scratch->path()));
        fs = std::make_unique<BlockingFs>();
        QVERIFY2(fs->mount({u"share/"_s, u"share/a.txt"_s}), qPrintable(fs->errorString()));
        QVERIFY(QDir::setCurrent(scratch->path()));
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanupTestCase()
    {
        fs.reset();
        QTRY_COMPARE(worker::running(), 0);
        form.reset();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        scratch.reset();
        fixture.reset();
    }

    void escapeEndsTheHeldDialogAtOnce_data()
    {
        QTest::addColumn<bool>("inTheDialog");
        QTest::newRow("Escape in the dialog") << true;
        QTest::newRow("Escape in the window") << false;
    }

    void escapeEndsTheHeldDialogAtOnce()
    {
        QFETCH(bool, inTheDialog);
        const QString share = fs->path(u"share"_s);
        const int boxes = MessageBox::shownCount();
        // The folder chosen in the name box: the dialog's own thread looks it up.
        const DialogDriver driver({u"name "_s + share});
        QVERIFY2(fs->block(u"share"_s, BlockingFs::Lookup | BlockingFs::ReadDir), qPrintable(fs->errorString()));
        bool answeredWhileHeld = false;
        QString dialog;
        const worker::BusyHook busy([&] {
            // The probe runs on the window's thread while the helper waits on the share.
            QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Lookup), qPrintable(fs->errorString()));
            answeredWhileHeld = true;
            const QStringList windows = helperWindows();
            QVERIFY2(!windows.isEmpty(), "the dialog is not on the display");
            // The dialog stands over the window as its dialog.
            for (const QString &window : windows) {
                const QString property = propertyOf(window, u"WM_TRANSIENT_FOR"_s);
                if (property.contains(u'#')
                    && property.section(u'#', 1).trimmed().toULongLong(nullptr, 16) == qulonglong(form->winId()))
                    dialog = window;
            }
            QVERIFY2(!dialog.isEmpty(), "no window of the helper stands over the window");
            // Escape pressed in the dialog, whose thread reads no key now (its
            // window is gone before the key could be released), or in the window.
            if (inTheDialog)
                QCOMPARE(QProcess::execute(u"xdotool"_s, {u"keydown"_s, u"--window"_s, dialog, u"Escape"_s}), 0);
            else
                QTest::keyClick(form.get(), Qt::Key_Escape);
        });
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        QVERIFY(answeredWhileHeld);
        // Ended at once: the share still holds the helper's look-up, and its
        // windows are gone.
        QVERIFY2(fs->waitHeld(u"share"_s, BlockingFs::Lookup, 0), qPrintable(fs->errorString()));
        QTRY_COMPARE(helperWindows(), QStringList());
        // The keyboard is the window's again.
        QTRY_VERIFY(form->isActiveWindow());
        if (inTheDialog)
            QCOMPARE(QProcess::execute(u"xdotool"_s, {u"keyup"_s, u"Escape"_s}), 0);
        QCOMPARE(MessageBox::shownCount(), boxes);
        QCOMPARE(form->SaveDialog1->FileName(), QString());
        QVERIFY2(fs->release(u"share"_s), qPrintable(fs->errorString()));
        QTRY_COMPARE(worker::running(), 0);
        QCOMPARE(QDir(share).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"a.txt"_s});
    }
};

QTEST_MAIN(TestSaveDialogX11)
#include "tst_savedialogx11.moc"
