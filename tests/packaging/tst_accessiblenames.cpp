// SPDX-License-Identifier: MIT
// The names a screen reader gets for the controls of the main window: every
// control that can take the focus has one of its own, the two drop-down lists
// give their current entry as value, the labels read out their captions.
// Where the user is: the folder entries give their level, the current one
// its path, the folder list the folder it shows, each drive the folder it
// opens; the window says when it is busy, and tells the screen reader when
// that changes; only the list that has the focus reports its focus.

#include "app/Unit1.h"
#include "assets/NorvaleAssets.h"
#include "platform/Accessible.h"
#include "platform/Application.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString announced(QWidget *widget, QAccessible::Text kind)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(kind) : QString();
}

// What the program tells a screen reader, as the events reach it.
struct Heard
{
    QObject *object;
    QAccessible::Event type;
    bool busyChanged; // a state change of the busy state
};
std::vector<Heard> s_heard;

void hear(QAccessibleEvent *event)
{
    const bool busy = event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().busy;
    s_heard.push_back({event->object(), event->type(), busy});
}

// While one lives, every event the program sends a screen reader is heard
// here (s_heard, emptied at the start) instead of by the accessibility bus.
class ScreenReader
{
public:
    ScreenReader() : m_previous(QAccessible::installUpdateHandler(hear)) { s_heard.clear(); }
    ~ScreenReader() { QAccessible::installUpdateHandler(m_previous); }
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // The events of type heard from object.
    static qsizetype heard(const QObject *object, QAccessible::Event type)
    {
        return std::count_if(s_heard.begin(), s_heard.end(),
                             [&](const Heard &h) { return h.object == object && h.type == type; });
    }
    static qsizetype busyChanges(const QObject *object)
    {
        return std::count_if(s_heard.begin(), s_heard.end(),
                             [&](const Heard &h) { return h.object == object && h.busyChanged; });
    }

private:
    QAccessible::UpdateHandler m_previous;
};

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir::setCurrent(m_folder.path()));
        m_application = std::make_unique<TApplication>();
        m_application->setTitle(u"Norvale"_s);
        initNorvaleAssets();
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Run on a display with the accessibility bus (with-accessibility-bus.sh),
        // Qt's accessibility comes on once it has found the bus.
        QTRY_VERIFY2(QAccessible::isActive(), "no accessibility bus: run by tests/packaging/with-accessibility-bus.sh");
    }

    void cleanupTestCase()
    {
        m_form.reset();
        m_application.reset();
    }

    void names_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("name");
        QTest::newRow("drive") << u"DriveComboBox1"_s << u"Lecteur"_s;
        QTest::newRow("folders") << u"DirectoryListBox1"_s << u"Répertoires"_s;
        QTest::newRow("files") << u"FileListBox1"_s << u"Fichiers"_s;
        QTest::newRow("file types") << u"FilterComboBox1"_s << u"Type de fichiers"_s;
        QTest::newRow("mask") << u"Edit1"_s << u"Masque"_s;
        QTest::newRow("print") << u"BitBtn1"_s << u"Imprimer"_s;
        QTest::newRow("text file") << u"BitBtn2"_s << u"Créer un fichier texte"_s;
    }

    void names()
    {
        QFETCH(QString, component);
        QFETCH(QString, name);
        auto *widget = m_form->findChild<QWidget *>(component);
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), name);
        QCOMPARE(announced(widget, QAccessible::Name), name);
    }

    // Qt itself would name a drop-down list by its entry on Linux; the entry is its value, and
    // follows the choice.
    void dropDownListsGiveTheirEntry()
    {
        QComboBox *types = m_form->FilterComboBox1;
        QCOMPARE(announced(types, QAccessible::Value), u"Tous les fichiers (*.*)"_s);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(types);
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
        QVERIFY(accessible->textInterface());
        QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
                 u"Tous les fichiers (*.*)"_s);
        types->setCurrentIndex(1);
        QCOMPARE(announced(types, QAccessible::Value), u"Fichiers texte (*.txt)"_s);
        QCOMPARE(announced(types, QAccessible::Name), u"Type de fichiers"_s);
        types->setCurrentIndex(0);

        QComboBox *drives = m_form->DriveComboBox1;
        QVERIFY(!drives->currentText().isEmpty());
        QCOMPARE(announced(drives, QAccessible::Value), drives->currentText());
    }

    // The labels read out their captions as drawn: the folder's accelerator mark is not read.
    void labelsReadTheirCaptions()
    {
        QCOMPARE(QAccessible::queryAccessibleInterface(m_form->Label1)->role(), QAccessible::StaticText);
        QCOMPARE(announced(m_form->Label1, QAccessible::Name), u"Répertoire:"_s);
        QCOMPARE(announced(m_form->Label2, QAccessible::Name), m_form->Label2->Caption());
        const QString caption = m_form->Label2->Caption();
        m_form->Label2->setCaption(u"/tmp/R&&D/&a"_s);
        QCOMPARE(announced(m_form->Label2, QAccessible::Name), u"/tmp/R&D/a"_s);
        m_form->Label2->setCaption(caption);
    }

    void foldersTellWhereTheUserIs()
    {
        const QDir folder(m_folder.path());
        QVERIFY(folder.mkpath(u"sous"_s));
        m_form->DirectoryListBox1->showDirectory(m_folder.path());
        const QAbstractItemModel *entries = m_form->DirectoryListBox1->model();
        const QString shown = m_form->DirectoryListBox1->Directory();
        QCOMPARE(m_form->DirectoryListBox1->accessibleDescription(), shown);
        // The root is level 1, the current folder one level per part of its path.
        const int currentLevel = int(shown.count(u'/')) + 1;
        QStringList descriptions;
        for (int row = 0; row < entries->rowCount(); ++row)
            descriptions << entries->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
        QCOMPARE(descriptions.first(), u"niveau 1"_s);
        QVERIFY(descriptions.contains(u"%1, niveau %2"_s.arg(shown).arg(currentLevel)));
        QCOMPARE(descriptions.last(), u"niveau %1"_s.arg(currentLevel + 1));

        QComboBox *drives = m_form->DriveComboBox1;
        QCOMPARE(drives->itemData(drives->currentIndex(), Qt::AccessibleDescriptionRole).toString(), shown);
    }

    // A screen reader that is not told would only see it when it asks.
    void theWindowSaysWhenItIsBusy()
    {
        const ScreenReader reader;
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_form.get());
        QVERIFY(!window->state().busy);
        {
            const AccessibleBusy busy;
            QVERIFY(window->state().busy);
            QCOMPARE(ScreenReader::busyChanges(m_form.get()), 1);
        }
        QVERIFY(!window->state().busy);
        QCOMPARE(ScreenReader::busyChanges(m_form.get()), 2);
    }

    // Only the list that has the focus tells where its focus is: the folder
    // list moved by another control keeps quiet, and so does the file list
    // that follows it.
    void onlyTheFocusedListReportsFocus()
    {
        const QDir folder(m_folder.path());
        QVERIFY(folder.mkpath(u"focus/sous"_s));
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->Edit1->setFocus();
        QTRY_VERIFY(m_form->Edit1->hasFocus());
        {
            const ScreenReader reader;
            m_form->DirectoryListBox1->showDirectory(folder.filePath(u"focus/sous"_s));
            m_form->DirectoryListBox1->showDirectory(folder.filePath(u"focus"_s));
            QCOMPARE(ScreenReader::heard(m_form->DirectoryListBox1, QAccessible::Focus), 0);
            QCOMPARE(ScreenReader::heard(m_form->FileListBox1, QAccessible::Focus), 0);
        }
        // The same moves with the focus on the folder list are told.
        m_form->DirectoryListBox1->setFocus();
        QTRY_VERIFY(m_form->DirectoryListBox1->hasFocus());
        {
            const ScreenReader reader;
            m_form->DirectoryListBox1->showDirectory(folder.filePath(u"focus/sous"_s));
            QVERIFY(ScreenReader::heard(m_form->DirectoryListBox1, QAccessible::Focus) > 0);
        }
        m_form->DirectoryListBox1->showDirectory(m_folder.path());
    }

    void everyFocusableControlIsNamed()
    {
        const QList<QWidget *> widgets = m_form->findChildren<QWidget *>();
        QStringList unnamed;
        int focusable = 0;
        for (QWidget *widget : widgets) {
            if (!widget->isVisibleTo(m_form.get()) || !(widget->focusPolicy() & Qt::TabFocus))
                continue;
            ++focusable;
            if (widget->accessibleName().isEmpty())
                unnamed << widget->objectName() + u' ' + QString::fromLatin1(widget->metaObject()->className());
        }
        QCOMPARE(focusable, 7);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
