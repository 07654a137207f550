// The names a screen reader gets for the controls of the main window: every
// control that can take the focus has one of its own.

#include "Application.h"
#include "NorvaleAssets.h"
#include "Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString announcedName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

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
    }

    void cleanupTestCase()
    {
        m_form.reset();
        m_application.reset();
    }

    // Qt reads a widget's accessible name to the screen reader, except on
    // Unix for a combo box, which it announces by its current entry (a label
    // would be found through its buddy instead).
    void names_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("announced");
        QTest::newRow("drive") << u"DriveComboBox1"_s << u"Lecteur"_s << false;
        QTest::newRow("folders") << u"DirectoryListBox1"_s << u"Répertoires"_s << true;
        QTest::newRow("files") << u"FileListBox1"_s << u"Fichiers"_s << true;
        QTest::newRow("file types") << u"FilterComboBox1"_s << u"Type de fichiers"_s << false;
        QTest::newRow("mask") << u"Edit1"_s << u"Masque"_s << true;
        QTest::newRow("print") << u"BitBtn1"_s << u"Imprimer"_s << true;
        QTest::newRow("text file") << u"BitBtn2"_s << u"Créer un fichier texte"_s << true;
    }

    void names()
    {
        QFETCH(QString, component);
        QFETCH(QString, name);
        QFETCH(bool, announced);
        auto *widget = m_form->findChild<QWidget *>(component);
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), name);
        if (announced)
            QCOMPARE(announcedName(widget), name);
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
