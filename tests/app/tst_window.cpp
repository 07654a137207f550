// SPDX-License-Identifier: MIT
// The main window as built from its stored layout: components, settings,
// links and event bindings, the state at first display, and what the window
// paints where components overlap.

#include "app/Unit1.h"
#include "browse/core/FitPath.h"
#include "browse/core/NameOrder.h"
#include "listing/core/TextListing.h"
#include "platform/core/FileNames.h"
#include "platform/Layout.h"
#include "platform/MessageBox.h"
#include "platform/ScreenScale.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMetaProperty>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

// The error box's text for a printing system that cannot be reached, with its reason.
bool isNoPrintingSystemText(const QString &text)
{
    // The reason differs from one system to the next, so only its presence is checked. If start
    // has n characters, a bare full stop after it makes n + 1 and is refused; one character of
    // reason and the stop make n + 2 and pass.
    const QString start = u"Le système d'impression ne répond pas : "_s;
    return text.startsWith(start) && text.endsWith(u'.') && text.size() > start.size() + 1;
}

const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Olive(128, 128, 0);
const QColor Purple(128, 0, 128);

// The system's window-text colour, which the window font asks for.
QColor windowText()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// What the folder label shows for folder: the path shortened to its width.
QString labelText(const QWidget *label, const QString &folder)
{
    // The width is measured on visibleText(), while the result is the caption itself, which can
    // hold an ampersand that is not drawn. Font and width come from the label, so the expected
    // text follows the screen scale.
    const QFontMetrics metrics(label->font());
    return FitPathToWidth(
        displayName(folder), [&](const QString &t) { return metrics.horizontalAdvance(visibleText(t)); },
        label->width());
}

QImage shot(QWidget *widget)
{
    // A fresh drawing of the widget and its children. Siblings that overlap it are missing, so the
    // tests about overlap draw the form and not the single component. RGB32 carries no alpha, so
    // its pixels compare equal to the opaque colours above.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor pixel(const QImage &image, QPoint at)
{
    return image.pixelColor(at);
}

// Text pixels of the bold yellow labels, full coverage or nearly.
bool isYellow(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 100;
}

// The horizontal extent of everything drawn on a navy background.
QPair<int, int> inkColumns(const QImage &image)
{
    // The starting values lie outside the image on purpose: with nothing drawn, an image 225
    // pixels wide gives {225, -1}, a right end that is left of the left end.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != Navy) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return {left, right};
}

// True when every pixel of the picture within radius of (x, y) passes test.
template <class Test>
bool allAround(const QImage &picture, int x, int y, int radius, Test test)
{
    // Radius 2 looks at a square of 5 by 5 pixels. A neighbour outside the picture counts as a
    // failure, so no pixel closer to the border than the radius passes: at x = 1, dx = -2 asks for
    // column -1.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (!picture.rect().contains(p) || !test(picture.pixelColor(p)))
                return false;
        }
    }
    return true;
}

QObject *componentOf(QObject *form, const char *name)
{
    // Goes through Qt's property system, so a component is found only if the form has a property
    // of that name. A name that is not a property, or not an object, gives null, which the caller
    // has to check.
    return form->property(name).value<QObject *>();
}

// The components' names in the order the stored layout creates them.
const char *const componentNames[] = {
    "SpeedButton1",    "Label1",       "Label2", "Image1",  "Image2",  "Image3", "DriveComboBox1", "DirectoryListBox1",
    "FilterComboBox1", "FileListBox1", "Edit1",  "BitBtn1", "BitBtn2", "Memo1",  "FontDialog1",    "SaveDialog1",
};

} // namespace

// Every test, and every data row, gets a new window: init() opens it in folder and cleanup()
// destroys it, so a test may change masks, sizes and captions freely. The fixture and the folder
// are made once for the run.
class TestWindow : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
    int boxesBefore = 0;

    // The box count runs on for the whole process, so a test looks only at what was added since
    // init().
    int boxesShown() const { return MessageBox::shownCount() - boxesBefore; }

    int px(int length) const { return toScreen(length); }
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(px(left), px(top), px(width), px(height));
    }

    // Opens the window in folder, as the program does at start-up.
    void open(const QString &currentFolder)
    {
        // The old window goes before the current folder changes, and the folder is set before the
        // new window is built, as the form takes its first folder from there. The wait for
        // activation is needed because the tests that follow move the focus and send keys.
        form.reset();
        QVERIFY(QDir::setCurrent(currentFolder));
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // The widgets that the keyboard can reach, in the order Tab visits them,
    // starting from the drive selector.
    QList<QWidget *> tabChain() const
    {
        // The focus chain is a ring, so the walk ends when it is back at the drive selector. The
        // parent test leaves out inner parts of a component that also take the focus. Visibility
        // is not asked about, so the hidden Memo1 is in the list, at position 7.
        QList<QWidget *> chain;
        QWidget *w = form->DriveComboBox1;
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == form.get())
                chain << w;
            w = w->nextInFocusChain();
        } while (w != form->DriveComboBox1);
        return chain;
    }

private Q_SLOTS:
    void initTestCase()
    {
        fixture.emplace();
        QVERIFY(folder.isValid());
        // The two subfolders must not show up in the file list, and R&D also serves the ampersand
        // test. The three files have different extensions, so that a mask such as *.exe picks out
        // one of them.
        QVERIFY(QDir(folder.path()).mkpath(u"Sous-dossier"_s));
        QVERIFY(QDir(folder.path()).mkpath(u"R&D"_s));
        for (const QString &name : {u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void init()
    {
        // Counted before the window opens, so that a box shown while it is being built fails the
        // check below.
        boxesBefore = MessageBox::shownCount();
        open(folder.path());
        QCOMPARE(boxesShown(), 0);
    }

    void cleanup()
    {
        // Runs after a failed test too. A prepared dialog answer that was not used is dropped, and
        // answerBoxes() undoes the showBoxes() of a test that wanted real boxes.
        form.reset();
        TSaveDialog::clearNextAnswer();
        fixture->answerBoxes();
    }

    void cleanupTestCase() { fixture.reset(); }

    void windowSettings()
    {
        // The position is compared as stored, unscaled, while the size goes through px().
        QCOMPARE(form->pos(), QPoint(192, 110));
        QCOMPARE(form->size(), QSize(px(632), px(453)));
        QVERIFY(!form->isMaximized() && !form->isMinimized());
        QCOMPARE(form->palette().color(QPalette::Window), Navy);
        QCOMPARE(form->font().family(), u"Liberation Sans"_s);
        // family() gives the name that was asked for and QFontInfo the font really found, so this
        // line fails where the font is not installed.
        QCOMPARE(QFontInfo(form->font()).family(), u"Liberation Sans"_s);
        QCOMPARE(form->font().pixelSize(), px(11));
        QVERIFY(!form->font().bold());
        QCOMPARE(form->palette().color(QPalette::WindowText), windowText());

        // Beside the file list, right of the buttons, in the bottom corner:
        // nothing is there, the client area shows.
        const QImage image = shot(form.get());
        // The points lie in gaps of the layout: x = 336, for example, is right of the file list,
        // which ends at 160 + 169 = 329, and left of the buttons at 344. Going through rect()
        // scales each point as the components are scaled.
        for (const QPoint at : {QPoint(336, 120), QPoint(625, 200), QPoint(630, 450), QPoint(4, 449)})
            QCOMPARE(pixel(image, rect(at.x(), at.y(), 1, 1).topLeft()), Navy);
    }

    void components_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QByteArray>("textProperty");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasFont");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("tabPosition");
        QTest::addColumn<bool>("visible");

        // In these rows QRect() marks a component that is not a widget, an empty property name
        // means that no text is compared, and tab position -1 means that Tab does not stop there.
        // The other positions count from the drive selector at 0.
        const QColor text = windowText();
        QTest::newRow("SpeedButton1") << u"TSpeedButton"_s << QRect(304, 320, 23, 21) << "Caption"_ba << u"Ok"_s << true
                                      << false << White << -1 << true;
        QTest::newRow("Label1") << u"TLabel"_s << QRect(48, 416, 225, 13) << "Caption"_ba << u"Répertoire:"_s << true
                                << true << Yellow << -1 << true;
        // No fixed text here: the label shows the temporary folder, whose name changes from run to
        // run. firstDisplay() checks it.
        QTest::newRow("Label2") << u"TLabel"_s << QRect(48, 432, 225, 13) << QByteArray() << QString() << true << true
                                << Yellow << -1 << true;
        QTest::newRow("Image1") << u"TImage"_s << QRect(48, 344, 225, 89) << QByteArray() << QString() << false << false
                                << QColor() << -1 << true;
        QTest::newRow("Image2") << u"TImage"_s << QRect(344, 6, 273, 89) << QByteArray() << QString() << false << false
                                << QColor() << -1 << true;
        QTest::newRow("Image3") << u"TImage"_s << QRect(344, 342, 273, 89) << QByteArray() << QString() << false
                                << false << QColor() << -1 << true;
        QTest::newRow("DriveComboBox1") << u"TDriveComboBox"_s << QRect(8, 8, 145, 19) << QByteArray() << QString()
                                        << true << false << text << 0 << true;
        QTest::newRow("DirectoryListBox1") << u"TDirectoryListBox"_s << QRect(8, 32, 145, 281) << QByteArray()
                                           << QString() << true << false << text << 1 << true;
        QTest::newRow("FilterComboBox1") << u"TFilterComboBox"_s << QRect(8, 320, 145, 21) << "currentText"_ba
                                         << u"Tous les fichiers (*.*)"_s << true << false << text << 3 << true;
        QTest::newRow("FileListBox1") << u"TFileListBox"_s << QRect(160, 8, 169, 305) << QByteArray() << QString()
                                      << true << false << text << 2 << true;
        QTest::newRow("Edit1") << u"TEdit"_s << QRect(160, 320, 169, 21) << "Text"_ba << u"*.*"_s << true << false
                               << text << 4 << true;
        QTest::newRow("BitBtn1") << u"TBitBtn"_s << QRect(344, 142, 273, 49) << "Caption"_ba << u"Imprimer"_s << true
                                 << false << text << 5 << true;
        QTest::newRow("BitBtn2") << u"TBitBtn"_s << QRect(344, 238, 273, 49) << "Caption"_ba
                                 << u"Créer un fichier texte"_s << true << false << text << 6 << true;
        QTest::newRow("Memo1") << u"TMemo"_s << QRect(288, 352, 185, 89) << "Lines"_ba << u"Memo1"_s << true << false
                               << text << 7 << false;
        QTest::newRow("FontDialog1") << u"TFontDialog"_s << QRect() << QByteArray() << QString() << false << false
                                     << QColor() << -1 << false;
        QTest::newRow("SaveDialog1") << u"TSaveDialog"_s << QRect() << QByteArray() << QString() << false << false
                                     << QColor() << -1 << false;
    }

    void components()
    {
        QFETCH(QString, className);
        QFETCH(QRect, geometry);
        QFETCH(QByteArray, textProperty);
        QFETCH(QString, text);
        QFETCH(bool, hasFont);
        QFETCH(bool, bold);
        QFETCH(QColor, colour);
        QFETCH(int, tabPosition);
        QFETCH(bool, visible);

        const QByteArray name = QTest::currentDataTag();
        QObject *component = componentOf(form.get(), name.constData());
        QVERIFY(component);
        QCOMPARE(component->objectName(), QString::fromLatin1(name));
        QCOMPARE(QString::fromLatin1(component->metaObject()->className()), className);
        QCOMPARE(component->parent(), form.get());

        if (!textProperty.isEmpty()) {
            const QVariant value = component->property(textProperty.constData());
            QCOMPARE(value.typeId() == QMetaType::QStringList ? value.toStringList().join(u'\n') : value.toString(),
                     text);
        }

        auto *widget = qobject_cast<QWidget *>(component);
        // A default QRect is invalid, so this one comparison works both ways: rows with a
        // rectangle must be widgets, and rows without one must not be. The two dialogs end here.
        QCOMPARE(widget != nullptr, geometry.isValid());
        if (!widget)
            return;
        QVERIFY(widget->isEnabled());
        QCOMPARE(widget->geometry(), rect(geometry.x(), geometry.y(), geometry.width(), geometry.height()));
        QCOMPARE(widget->isVisibleTo(form.get()), visible);
        // indexOf() gives -1 for a widget outside the chain, the same value the rows use for it.
        QCOMPARE(tabChain().indexOf(widget), tabPosition);
        if (tabPosition < 0)
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);

        if (!hasFont)
            return;
        QCOMPARE(widget->font().family(), u"Liberation Sans"_s);
        QCOMPARE(QFontInfo(widget->font()).family(), u"Liberation Sans"_s);
        QCOMPARE(widget->font().pixelSize(), px(11));
        QCOMPARE(widget->font().bold(), bold);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            QCOMPARE(widget->palette().color(role), colour);
    }

    void dialogs()
    {
        const TFontSpec font = form->FontDialog1->Font();
        QCOMPARE(font.Name, u"Times New Roman"_s);
        QCOMPARE(font.pixelHeight(), 19);
        // At 96 dpi, 19 pixels are 19 * 72 / 96 = 14.25 points, which comes out as 14.
        QCOMPARE(font.pointSize(96), 14);
        QVERIFY(!font.Bold);
        QCOMPARE(font.Color, Black);
        QCOMPARE(font.Charset, u"ANSI_CHARSET"_s);
        QCOMPARE(form->FontDialog1->property("MinFontSize").toInt(), 0);
        QCOMPARE(form->FontDialog1->property("MaxFontSize").toInt(), 0);
        // The specification keeps the name Times New Roman, but the font found for its face must
        // be Liberation Serif, so the test needs that font installed.
        QCOMPARE(QFontInfo(QFont(font.face())).family(), u"Liberation Serif"_s);

        TSaveDialog *save = form->SaveDialog1;
        QCOMPARE(save->property("DefaultExt").toString(), u"txt"_s);
        QCOMPARE(save->property("Filter").toString(), u"Fichiers texte (*.txt)|*.txt"_s);
        QCOMPARE(save->property("Options").toStringList(),
                 QStringList({u"ofOverwritePrompt"_s, u"ofHideReadOnly"_s, u"ofEnableSizing"_s}));
        QVERIFY(save->property("Title").toString().isEmpty());
        QVERIFY(save->property("InitialDir").toString().isEmpty());
        QVERIFY(save->FileName().isEmpty());
    }

    void links()
    {
        // The links carry a choice along: from the drive selector to the folder list, from there
        // to the label and the file list, and from the filter selector to the file list.
        QCOMPARE(form->DriveComboBox1->DirList(), form->DirectoryListBox1);
        QCOMPARE(form->DirectoryListBox1->DirLabel(), form->Label2);
        QCOMPARE(form->DirectoryListBox1->FileList(), form->FileListBox1);
        QCOMPARE(form->FilterComboBox1->FileList(), form->FileListBox1);

        // The folder list has put the folder into the label and the file list.
        QCOMPARE(form->DirectoryListBox1->Directory(), QDir::currentPath());
        QCOMPARE(form->FileListBox1->Directory(), QDir::currentPath());
        QCOMPARE(form->FileListBox1->Items().toStringList(),
                 QStringList({u"lisez-moi.txt"_s, u"rapport.doc"_s, u"setup.exe"_s}));
    }

    void onlyTheStoredEventsHaveHandlers()
    {
        QStringList bound;
        for (const char *name : componentNames) {
            const QObject *component = componentOf(form.get(), name);
            const QMetaObject *meta = component->metaObject();
            // Walks the properties Qt knows for the component instead of a list of event names, so
            // a handler on an event nobody expected shows up as well. The type is checked first;
            // an event without a handler reads as false and is left out.
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                if (property.metaType() == QMetaType::fromType<TNotifyEvent>()
                    && property.read(component).value<TNotifyEvent>())
                    bound << QString::fromLatin1(name) + u'.' + QString::fromLatin1(property.name());
            }
        }
        bound.sort();
        QCOMPARE(bound,
                 QStringList({u"BitBtn1.OnClick"_s, u"BitBtn2.OnClick"_s, u"Edit1.OnChange"_s, u"Edit1.OnClick"_s,
                              u"Edit1.OnExit"_s, u"FilterComboBox1.OnChange"_s, u"SpeedButton1.OnClick"_s}));
    }

    // Edit1's OnChange and OnClick run Edit1Change, which uncovers the "Ok"
    // button; OnExit and the button's OnClick run SpeedButton1Click, which
    // applies the mask and covers the button again.
    void maskBoxEvents()
    {
        TEdit *edit = form->Edit1;
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        // On an unscaled screen the box at width 169 reaches to 160 + 169 = 329 and hides the
        // button, which ends at 304 + 23 = 327. At width 137 it stops at 297, left of the button.
        // The text is now "*." while the file list keeps its old mask, as typing alone applies
        // nothing.
        QCOMPARE(edit->width(), px(137));
        QCOMPARE(edit->text(), u"*."_s);
        QCOMPARE(form->FileListBox1->Mask(), u"*.*"_s);

        edit->setText(u"*.txt"_s);
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QCOMPARE(edit->width(), px(169));
        QCOMPARE(form->FileListBox1->Mask(), u"*.txt"_s);
        QCOMPARE(form->FilterComboBox1->currentText(), u"Fichiers texte (*.txt)"_s);

        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->width(), px(137));
        edit->setText(u"*.exe"_s);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), form->BitBtn1);
        QCOMPARE(edit->width(), px(169));
        QCOMPARE(form->FileListBox1->Mask(), u"*.exe"_s);
        QCOMPARE(form->FileListBox1->Items().toStringList(), QStringList{u"setup.exe"_s});
    }

    void filterChoiceRunsItsHandler()
    {
        form->FilterComboBox1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->FilterComboBox1);
        // Down moves from the first filter to the second. The choice must reach both the mask of
        // the file list and the text of the mask box.
        QTest::keyClick(form->FilterComboBox1, Qt::Key_Down);
        QCOMPARE(form->FilterComboBox1->currentText(), u"Fichiers texte (*.txt)"_s);
        QCOMPARE(form->FileListBox1->Mask(), u"*.txt"_s);
        QCOMPARE(form->Edit1->text(), u"*.txt"_s);
    }

    void printButtonRunsItsHandler()
    {
        // The tests run without a printing system: the handler gets as far
        // as asking it for the default printer, and the failure is shown in
        // the error box.
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(boxesShown(), 1);
        QCOMPARE(MessageBox::lastTitle(), u"Norvale"_s);
        QVERIFY2(isNoPrintingSystemText(MessageBox::lastText()), qPrintable(MessageBox::lastText()));
        // The busy pointer of the print job went with the failure.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void textFileButtonRunsItsHandler_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << u"liste.txt"_s << true;
        QTest::newRow("folder missing") << u"absent/liste.txt"_s << false;
    }

    void textFileButtonRunsItsHandler()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString target = out.filePath(name);
        TSaveDialog::setNextAnswer(target);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        // The hidden box holds the listing in both rows, so it is filled whether or not the file
        // can be created.
        QVERIFY(form->Memo1->Text().startsWith(listingHeader(form->Label2->Caption())));
        // The busy pointer goes back however the save ends.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        if (!written) {
            QCOMPARE(boxesShown(), 1);
            QCOMPARE(MessageBox::lastText(), u"Impossible de créer le fichier %1."_s.arg(target));
            return;
        }
        QCOMPARE(boxesShown(), 0);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), listingBytes(form->Memo1->Text()));
    }

    // Return and Enter press a focused listing button as Space does.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Qt::Key>("key");
        for (const QString &button : {u"BitBtn1"_s, u"BitBtn2"_s}) {
            QTest::addRow("Return on %s", qPrintable(button)) << button << Qt::Key_Return;
            QTest::addRow("Enter on %s", qPrintable(button)) << button << Qt::Key_Enter;
            QTest::addRow("Space on %s", qPrintable(button)) << button << Qt::Key_Space;
        }
    }

    void keysPressTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(Qt::Key, key);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString target = out.filePath(u"liste.txt"_s);
        // The answer is prepared for both buttons, though only BitBtn2 asks for a file name. After
        // the BitBtn1 rows cleanup() drops it.
        TSaveDialog::setNextAnswer(target);
        auto *pressed = form->findChild<TBitBtn *>(button);
        pressed->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), pressed);

        // Qt::Key_Enter is the key on the number pad and comes with the keypad modifier, so it is
        // sent that way.
        QTest::keyClick(pressed, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (pressed == form->BitBtn1) {
            // No printing system here: the print handler ran as far as asking for a printer.
            QCOMPARE(boxesShown(), 1);
            QVERIFY2(isNoPrintingSystemText(MessageBox::lastText()), qPrintable(MessageBox::lastText()));
        } else {
            QCOMPARE(boxesShown(), 0);
            QVERIFY(QFile::exists(target));
        }
        QVERIFY(!pressed->isDown());
    }

    // A held Return presses the button once, as a held Space does.
    void heldReturnPressesOnce()
    {
        form->BitBtn1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->BitBtn1);
        // The events are built by hand because keyClick() sends one plain press and release. The
        // first press is a new one and the two after it carry the auto-repeat flag, as a held key
        // does; the three must end in a single error box.
        for (const bool repeated : {false, true, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s, repeated);
            QApplication::sendEvent(form->BitBtn1, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QApplication::sendEvent(form->BitBtn1, &release);
        QCOMPARE(boxesShown(), 1);
    }

    // A click on a listing button takes the focus from the mask box first,
    // which applies the typed mask. When that fails (the folder is gone), the
    // error box opens while the press is still on its way to the button, and
    // the release goes to the box: the click is lost, and once the box is
    // answered the button is not left drawn down.
    void noButtonStaysDownAfterAnErrorBox()
    {
        QTemporaryDir gone;
        QVERIFY(gone.isValid());
        open(gone.path());
        form->Edit1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->Edit1);
        QTest::keyClick(form->Edit1, Qt::Key_End);
        // The mask is now "*.*t", a change that has yet to be applied. The folder is removed only
        // after this, since the window had to open in it first.
        QTest::keyClick(form->Edit1, Qt::Key_T);
        QVERIFY(gone.remove());
        fixture->showBoxes();

        // The events go to the window and not to the button, so Qt itself decides who receives
        // them: the focus moves first, and a modal box can take the release. The button is a
        // direct child of the form, so its geometry is already in window coordinates.
        QWindow *window = form->windowHandle();
        const QPoint spot = form->BitBtn2->geometry().center();
        QString boxText;
        QTimer answer;
        // mousePress() does not return while the box is open, so the box has to be answered from a
        // timer, which goes on running in the box's own event loop. A tick that finds no visible
        // box waits for the next one. Once the box is there the timer is stopped, so that it is
        // answered only once.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            answer.stop();
            boxText = box->text();
            // The release is sent while the box is still open, and OK is pressed after it. In the
            // other order the box would be closed and the release could reach the button.
            QTest::mouseRelease(window, Qt::LeftButton, {}, spot);
            box->button(QMessageBox::Ok)->click();
        });
        answer.start(20);
        QTest::mousePress(window, Qt::LeftButton, {}, spot);
        QCOMPARE(boxText, u"Fichier introuvable."_s);
        QTRY_VERIFY(!form->BitBtn2->isDown());
        QTest::qWait(50);
        QVERIFY(!form->BitBtn2->isDown());
        // The stored text is still there, so the button's handler, which would have put a listing
        // into the hidden box, did not run.
        QCOMPARE(form->Memo1->Lines(), QStringList{u"Memo1"_s});
    }

    void firstDisplay()
    {
        QTRY_COMPARE(QApplication::focusWidget(), form->DriveComboBox1);
        QCOMPARE(form->Edit1->width(), px(169));
        QCOMPARE(form->Edit1->text(), u"*.*"_s);
        QCOMPARE(form->FileListBox1->Mask(), u"*.*"_s);
        QVERIFY(form->Memo1->isHidden());
        QCOMPARE(form->Memo1->Lines(), QStringList{u"Memo1"_s});
        QCOMPARE(form->Label2->Caption(), labelText(form->Label2, QDir::currentPath()));
        QVERIFY(form->Label2->Caption() != u"D:\\norvale\\2.0"_s);
    }

    void okButtonLiesUnderTheMaskBox()
    {
        QVERIFY(form->Edit1->geometry().contains(form->SpeedButton1->geometry()));
        const QPoint centre = form->mapToGlobal(form->SpeedButton1->geometry().center());
        // widgetAt() gives the topmost widget at a screen position, so this tests the stacking and
        // not just the rectangles. The result may be an inner part of the mask box, hence the
        // ancestor test.
        QWidget *hit = QApplication::widgetAt(centre);
        QVERIFY(hit);
        QVERIFY(hit == form->Edit1 || form->Edit1->isAncestorOf(hit));

        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
        QTRY_COMPARE(QApplication::focusWidget(), form->Edit1);
        QCOMPARE(form->Edit1->width(), px(137));
        QCOMPARE(form->FileListBox1->Mask(), u"*.*"_s);

        // Uncovered now, the button is where a click lands; it leaves the
        // focus where it was.
        QCOMPARE(QApplication::widgetAt(centre), form->SpeedButton1);
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QCOMPARE(form->Edit1->width(), px(169));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QCOMPARE(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
    }

    // At rest the flat button shows only its white caption on the navy; under
    // the mouse an edge appears around it and the caption stays readable.
    void okButtonIsFlat()
    {
        QTest::keyClick(form->Edit1, Qt::Key_End);
        QTest::keyClick(form->Edit1, Qt::Key_Backspace);
        QCOMPARE(form->Edit1->width(), px(137));
        const QRect button = form->SpeedButton1->geometry();

        // One pixel that is not navy in the top or bottom row is enough. The left and right sides
        // are not looked at on their own.
        auto edgeDrawn = [&](const QImage &image) {
            for (int x = button.left(); x <= button.right(); ++x) {
                if (pixel(image, {x, button.top()}) != Navy || pixel(image, {x, button.bottom()}) != Navy)
                    return true;
            }
            return false;
        };
        // Counts the light pixels inside a margin of two pixels, which keeps the edge drawn under
        // the mouse out of the count. Navy has a lightness of 64 and white one of 255, so 200
        // tells the caption from the ground.
        auto captionPixels = [&](const QImage &image) {
            int count = 0;
            for (int y = button.top() + 2; y < button.bottom() - 1; ++y) {
                for (int x = button.left() + 2; x < button.right() - 1; ++x)
                    count += pixel(image, {x, y}).lightness() > 200;
            }
            return count;
        };

        const QImage atRest = shot(form.get());
        QVERIFY(!edgeDrawn(atRest));
        QCOMPARE(pixel(atRest, button.topLeft() + QPoint(2, 2)), Navy);
        QVERIFY(captionPixels(atRest) > 5);

        QTest::mouseMove(form->SpeedButton1);
        QTRY_VERIFY(form->SpeedButton1->underMouse());
        const QImage hovered = shot(form.get());
        QVERIFY(edgeDrawn(hovered));
        QCOMPARE(pixel(hovered, button.topLeft() + QPoint(2, 2)), Navy);
        QCOMPARE(captionPixels(hovered), captionPixels(atRest));
    }

    void tabVisitsTheControlsInOrder_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QStringList>("order");
        // The focus starts on the drive selector, so both orders begin with its neighbour and end
        // with the selector itself after a full round. Memo1 is hidden and gets no visit.
        const QStringList forward{u"DirectoryListBox1"_s, u"FileListBox1"_s, u"FilterComboBox1"_s, u"Edit1"_s,
                                  u"BitBtn1"_s,           u"BitBtn2"_s,      u"DriveComboBox1"_s};
        QStringList backward{u"BitBtn2"_s,      u"BitBtn1"_s,           u"Edit1"_s,         u"FilterComboBox1"_s,
                             u"FileListBox1"_s, u"DirectoryListBox1"_s, u"DriveComboBox1"_s};
        QTest::newRow("Tab") << Qt::Key_Tab << forward;
        QTest::newRow("Shift+Tab") << Qt::Key_Backtab << backward;
    }

    void tabVisitsTheControlsInOrder()
    {
        QFETCH(Qt::Key, key);
        QFETCH(QStringList, order);
        QTRY_COMPARE(QApplication::focusWidget(), form->DriveComboBox1);
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }

    void resizingMovesNoComponent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("uncovered");
        // The point (898, 698) lies beyond the stored size of 632 by 453, on ground that only the
        // larger window has. In the smaller one, x = 156 falls between the folder list, which ends
        // at 8 + 145 = 153, and the file list at 160.
        QTest::newRow("larger") << QSize(900, 700) << QPoint(898, 698);
        QTest::newRow("smaller") << QSize(300, 200) << QPoint(156, 198);
    }

    void resizingMovesNoComponent()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, uncovered);
        QHash<QWidget *, QRect> before;
        for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            before.insert(w, w->geometry());
        form->resize(size);
        QTRY_COMPARE(form->size(), size);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(it.key()->geometry(), it.value());
        for (QScrollBar *bar : form->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly))
            QVERIFY(!bar->isVisible());
        const QImage image = shot(form.get());
        QCOMPARE(image.size(), size * image.devicePixelRatio());
        QCOMPARE(pixel(image, uncovered), Navy);
    }

    void bannerShowsTheWindowThroughItsWhite_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("Image1") << "Image1"_ba;
        QTest::newRow("Image2") << "Image2"_ba;
        QTest::newRow("Image3") << "Image3"_ba;
    }

    // Where the banner is white all around, the navy shows; where it holds
    // no white nearby, its lettering is drawn. Kept a few pixels clear of the
    // edges between the two, whatever rows and columns the stretch keeps.
    void bannerShowsTheWindowThroughItsWhite()
    {
        QFETCH(QByteArray, image);
        auto *box = qobject_cast<TImage *>(componentOf(form.get(), image.constData()));
        QVERIFY(box);
        const QImage banner = box->Picture().convertToFormat(QImage::Format_RGB32);
        const QImage painted = shot(form.get());
        const QList<QRect> labels{form->Label1->geometry(), form->Label2->geometry()};

        int seenNavy = 0;
        int seenLettering = 0;
        for (int y = 0; y < box->height(); ++y) {
            for (int x = 0; x < box->width(); ++x) {
                // Maps a pixel of the box back to the picture. On an unscaled screen the box is
                // 273 wide and the picture 443, so x = 136 comes from column 136 * 443 / 273 =
                // 220. The stretch may pick a column next to that one, which the radius of 2 below
                // allows for.
                const int sx = x * banner.width() / box->width();
                const int sy = y * banner.height() / box->height();
                const QPoint at = box->geometry().topLeft() + QPoint(x, y);
                const QColor shown = pixel(painted, at);
                if (allAround(banner, sx, sy, 2, [](QColor c) { return c == White; })) {
                    // Label text can show where the banner is white, so these spots are left out
                    // of the navy check.
                    if (std::any_of(labels.begin(), labels.end(), [&](const QRect &r) { return r.contains(at); }))
                        continue;
                    QCOMPARE(shown, Navy);
                    ++seenNavy;
                } else if (allAround(banner, sx, sy, 2, [](QColor c) { return c != White && c != Navy; })) {
                    QVERIFY2(shown != Navy && shown != White, qPrintable(u"at %1,%2"_s.arg(x).arg(y)));
                    ++seenLettering;
                }
            }
        }
        // Without these two checks the loop could pass having compared nothing. On an unscaled
        // screen the box has 273 * 89 = 24297 pixels, so more than 6074 of them must have been
        // checked as navy.
        QVERIFY(seenNavy > box->width() * box->height() / 4);
        QVERIFY(seenLettering > 100);
    }

    // On a 96-dpi screen the banner is the 96-dpi picture shrunk into its box by keeping or
    // dropping whole rows and columns, navy where it is white: pixel for pixel what it always was.
    void bannerOnA96DpiScreen()
    {
        // Both conditions are needed: the device pixel ratio covers scaling done by the platform,
        // and px() the scaling of the layout. With either in play the painted pixels do not match
        // the expected picture one to one.
        if (form->devicePixelRatioF() != 1 || px(273) != 273)
            QSKIP("the screen is not a 96-dpi one");
        const QRect box = form->Image2->geometry();
        // FastTransformation takes existing pixels and mixes no colours, so white stays exactly
        // white and can be swapped for navy below.
        const QImage expected = form->Image2->Picture()
                                    .convertToFormat(QImage::Format_RGB32)
                                    .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QImage painted = shot(form.get()).copy(box);
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QColor want = expected.pixelColor(x, y) == White ? Navy : expected.pixelColor(x, y);
                QCOMPARE(painted.pixelColor(x, y), want);
            }
        }
    }

    // The labels are painted first, then the banner: its lettering covers
    // them, its white lets their text show.
    void labelsShowThroughTheBanner()
    {
        // Label1 fits the purpose because it lies wholly inside Image1: 416 to 429 from top to
        // bottom, within 344 to 433. Two drawings of the same spot, with and without the banner,
        // tell who painted a pixel.
        const QRect label = form->Label1->geometry();
        const QImage withBanner = shot(form.get()).copy(label);
        form->Image1->hide();
        const QImage labelsOnly = shot(form.get()).copy(label);
        form->Image1->show();

        int textShown = 0;
        int covered = 0;
        for (int y = 0; y < label.height(); ++y) {
            for (int x = 0; x < label.width(); ++x) {
                const QColor alone = labelsOnly.pixelColor(x, y);
                const QColor shown = withBanner.pixelColor(x, y);
                // A pixel that changed was painted by the banner, and it must not be navy, as the
                // banner lets the ground through instead of painting it. An unchanged yellow pixel
                // is label text seen through the white.
                if (shown != alone) {
                    QVERIFY(shown != Navy);
                    ++covered;
                } else if (isYellow(alone)) {
                    ++textShown;
                }
            }
        }
        QVERIFY(textShown > 20);
        QVERIFY(covered > 0);
    }

    // The folder "R&D" shows as "RD" with the D underlined, while the
    // caption, which the listings use, keeps the ampersand.
    void ampersandInTheFolderIsNotDrawn()
    {
        open(QDir(folder.path()).filePath(u"R&D"_s));
        const QString caption = form->Label2->Caption();
        QCOMPARE(caption, labelText(form->Label2, QDir::currentPath()));
        QVERIFY(caption.endsWith(u"/R&D"_s));

        const QImage marked = shot(form->Label2);
        // Three drawings of one label, for R&D, RD and R&&D. A single ampersand marks the letter
        // after it, and a doubled one draws an ampersand. So the first two cover the same columns
        // and differ by the underline, while the third must be wider by more than 3 pixels.
        form->Label2->setCaption(QString(caption).remove(u'&'));
        const QImage plain = shot(form->Label2);
        form->Label2->setCaption(QString(caption).replace(u"&"_s, u"&&"_s));
        const QImage doubled = shot(form->Label2);

        QCOMPARE(inkColumns(marked), inkColumns(plain));
        QVERIFY(marked != plain);
        QVERIFY(inkColumns(doubled).second - inkColumns(doubled).first
                > inkColumns(plain).second - inkColumns(plain).first + 3);
    }

    void banners()
    {
        for (TImage *box : {form->Image1, form->Image2, form->Image3}) {
            QCOMPARE(box->Picture().size(), QSize(443, 189));
            QVERIFY(box->Stretch());
            QVERIFY(box->Transparent());
            QCOMPARE(box->TransparentColor(), White);
        }
        QCOMPARE(form->Image2->Picture(), form->Image1->Picture());
        QCOMPARE(form->Image3->Picture(), form->Image1->Picture());
    }

    void glyphs_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QColor>("transparent");
        QTest::newRow("BitBtn1") << "BitBtn1"_ba << Olive;
        QTest::newRow("BitBtn2") << "BitBtn2"_ba << Purple;
    }

    // The normal cell stands beside the caption; its background colour is
    // never drawn, the button face shows there.
    void glyphs()
    {
        QFETCH(QByteArray, button);
        QFETCH(QColor, transparent);
        auto *b = qobject_cast<TBitBtn *>(componentOf(form.get(), button.constData()));
        QVERIFY(b);
        // The glyph is a strip of two cells, 16 by 16 pixels each. The transparent colour is read
        // in the bottom left corner of a cell: (0, 15) for the first and (16, 15) for the second.
        QCOMPARE(b->Glyph().size(), QSize(32, 16));
        QCOMPARE(b->NumGlyphs(), 2);
        QCOMPARE(b->iconSize(), QSize(16, 16));
        QCOMPARE(b->Glyph().pixelColor(0, 15), transparent);
        QCOMPARE(b->Glyph().pixelColor(16, 15), transparent);

        const QImage cell = b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(cell.size(), QSize(16, 16));
        QCOMPARE(qAlpha(cell.pixel(0, 15)), 0);
        int opaque = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(cell.pixel(x, y)) == 255;
        }
        // More than 30 of the 256 pixels must be fully opaque, so that an icon made transparent
        // all over does not pass the corner check above.
        QVERIFY(opaque > 30);
        const QImage painted = shot(b);
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                QVERIFY(painted.pixelColor(x, y) != transparent);
        }
    }
};

// The macro builds the application object before it runs the tests, so the fixture made in
// initTestCase() finds it there. The moc file is included below because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
