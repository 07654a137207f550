// SPDX-License-Identifier: MIT
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/Edit.h"
#include "platform/Form.h"
#include "platform/Label.h"
#include "platform/Layout.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// A component with a link, as the file controls have.
class TLinked : public TControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(QObject *Buddy READ Buddy WRITE setBuddy)

public:
    QObject *Buddy() const { return m_buddy; }
    // The cast gives null both for a null pointer and for an object that is not a TLabel, so
    // either one throws. The new caption is the trace by which a test sees that the link was made.
    void setBuddy(QObject *buddy)
    {
        m_buddy = qobject_cast<TLabel *>(buddy);
        if (!m_buddy)
            throw Exception(u"not a label"_s);
        m_buddy->setCaption(u"linked"_s);
    }

private:
    TLabel *m_buddy = nullptr;
};

// The properties and Q_INVOKABLE methods make the fields and handlers reachable by name through
// Qt's meta-object, which plain C++ members are not.
class TTestForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TEdit *Edit1 MEMBER Edit1)
    Q_PROPERTY(TLabel *Label1 MEMBER Label1)

public:
    TEdit *Edit1 = nullptr;
    TLabel *Label1 = nullptr;
    QStringList calls;

    Q_INVOKABLE void Edit1Change(QObject *Sender) { calls << u"change:"_s + Sender->objectName(); }
    // Code 2 gives a known message, which the test then expects in the box.
    Q_INVOKABLE void Edit1Fail(QObject *) { throw EInOutError(2); }
};

namespace {

// A window with a field left empty is not built: the fields of the test form
// that the components do not fill get plain components of their own.
QByteArray withFields(QByteArray components)
{
    // The quoted name is searched for anywhere in the text, also as a setting's value, so a layout
    // that links to a field must bring that component itself. The added text starts with a comma
    // and needs at least one component before it.
    if (!components.contains("\"Edit1\""))
        components += R"(, {"name": "Edit1", "class": "TEdit", "settings": []})";
    if (!components.contains("\"Label1\""))
        components += R"(, {"name": "Label1", "class": "TLabel", "settings": []})";
    return components;
}

QByteArray layout(const QByteArray &components, const QByteArray &formSettings = "[]")
{
    // The parts are joined as raw text, so a broken component makes the whole document invalid.
    return "{\"settings\": " + formSettings + ", \"components\": [" + withFields(components) + "]}";
}

const QByteArray LabelLayout = R"({"name": "Label1", "class": "TLabel", "settings": [
    ["Left", 48], ["Top", 416], ["Width", 225], ["Height", 13], ["Caption", "R&D"],
    ["Font", {"Name": "MS Sans Serif", "Height": -11, "Color": "clYellow", "Style": ["fsBold"]}]]})";

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

    ComponentRegistry registry;

private Q_SLOTS:
    // Runs once before the tests, which all share this registry. TLinked must be added here
    // because it exists only in this file.
    void initTestCase()
    {
        registerStandardComponents(registry);
        registry.add<TLinked>(u"TLinked"_s);
    }

    void settingsFieldsAndFonts()
    {
        TTestForm form;
        LayoutLoader(registry).load(&form, layout(LabelLayout, R"([["Left", 192], ["Top", 110], ["ClientWidth", 632],
            ["ClientHeight", 453], ["Color", "clNavy"]])"));
        QVERIFY(form.Label1);
        QCOMPARE(form.Label1->geometry(), QRect(48, 416, 225, 13));
        QCOMPARE(form.Label1->Caption(), u"R&D"_s);
        // The font's Height of -11 in the layout comes out as a size of 11 pixels.
        QCOMPARE(form.Label1->font().pixelSize(), 11);
        QVERIFY(form.Label1->font().bold());
        QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        QCOMPARE(form.size(), QSize(632, 453));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(0, 0, 128));
        // The label inherits the window colour it fills its rectangle with.
        QCOMPARE(form.Label1->palette().color(QPalette::Window), QColor(0, 0, 128));
    }

    void handlersBindByNameAndNeverRunWhileBuilding()
    {
        TTestForm form;
        LayoutLoader(registry).load(&form, layout(R"({"name": "Edit1", "class": "TEdit", "settings": [
            ["Text", "*.*"], ["OnChange", "Edit1Change"]]})"));
        // The layout itself sets Text to *.*, and that change must not reach the handler.
        QVERIFY(form.calls.isEmpty());
        QCOMPARE(form.Edit1->text(), u"*.*"_s);
        form.Edit1->setText(u"*.txt"_s);
        QCOMPARE(form.calls, QStringList{u"change:Edit1"_s});
    }

    void handlerFailureIsShownNotThrown()
    {
        TApplication app;
        app.setTitle(u"Norvale"_s);
        // Held in a named variable so that it lives until the test ends; a temporary would be gone
        // before setText() brings up the box.
        const MessageBox::AutoAnswer boxes(QMessageBox::Ok);
        TTestForm form;
        LayoutLoader(registry).load(&form, layout(R"({"name": "Edit1", "class": "TEdit", "settings": [
            ["OnChange", "Edit1Fail"]]})"));
        // The count is compared with its earlier value, so boxes shown by other tests do not
        // matter.
        const int before = MessageBox::shownCount();
        // The handler throws inside this call; if the exception came out of setText(), the checks
        // below would not be reached.
        form.Edit1->setText(u"x"_s);
        QCOMPARE(MessageBox::shownCount(), before + 1);
        QCOMPARE(MessageBox::lastTitle(), u"Norvale"_s);
        QCOMPARE(MessageBox::lastText(), u"Fichier introuvable."_s);
    }

    void linksAreMadeOnceAllComponentsExist()
    {
        TTestForm form;
        // The link names a component created after the one that holds it.
        LayoutLoader(registry).load(&form, layout(R"({"name": "Linked1", "class": "TLinked", "settings": [
            ["Buddy", "Label1"]]}, )" + LabelLayout));
        // LabelLayout gives the caption R&D, so "linked" also shows that the link was set after
        // the label's own settings.
        QCOMPARE(form.Label1->Caption(), u"linked"_s);
    }

    void tabOrderAndFirstFocus()
    {
        TTestForm form;
        // The fields are listed in the order 1, 2, 3, 0, so going by creation order alone would
        // give a different result.
        LayoutLoader(registry).load(&form, layout(R"(
            {"name": "Edit1", "class": "TEdit", "settings": [["TabOrder", 1]]},
            {"name": "Edit2", "class": "TEdit", "settings": [["TabOrder", 2]]},
            {"name": "Hidden", "class": "TEdit", "settings": [["TabOrder", 3], ["Visible", false]]},
            {"name": "Edit0", "class": "TEdit", "settings": [["TabOrder", 0]]})"));
        form.show();
        // Keyboard focus needs an active window; without one focusWidget() may be null and the key
        // clicks below have no target.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *edit0 = form.findChild<QWidget *>(u"Edit0"_s);
        QTRY_COMPARE(QApplication::focusWidget(), edit0);
        QStringList visited;
        // Four steps for three visible fields show the wrap: from Edit0 to Edit1, Edit2, back to
        // Edit0 and on to Edit1, with Hidden passed over.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, (QStringList{u"Edit1"_s, u"Edit2"_s, u"Edit0"_s, u"Edit1"_s}));
    }

    // Each row holds one fault. withFields() supplies the form fields a row leaves out, so that an
    // empty field is not what makes it fail.
    void brokenLayoutsFail_data()
    {
        QTest::addColumn<QByteArray>("components");
        QTest::newRow("unknown class") << QByteArray(R"({"name": "X", "class": "TNothing", "settings": []})");
        QTest::newRow("unknown setting") << QByteArray(
            R"({"name": "Edit1", "class": "TEdit", "settings": [["Colour", 1]]})");
        QTest::newRow("unknown handler") << QByteArray(
            R"({"name": "Edit1", "class": "TEdit", "settings": [["OnChange", "Nobody"]]})");
        QTest::newRow("unknown colour") << QByteArray(
            R"({"name": "Label1", "class": "TLabel", "settings": [["Color", "clPlaid"]]})");
        QTest::newRow("unknown link target")
            << QByteArray(R"({"name": "Linked1", "class": "TLinked", "settings": [["Buddy", "Nobody"]]})");
        QTest::newRow("missing picture") << QByteArray(
            R"({"name": "I", "class": "TImage", "settings": [["Picture", ":/none.bmp"]]})");
        QTest::newRow("not JSON") << QByteArray("{");
        // The field Label1 holds a TLabel pointer, which cannot take a TEdit. The name is present,
        // so withFields() adds no proper label beside it.
        QTest::newRow("class that does not fit its field")
            << QByteArray(R"({"name": "Label1", "class": "TEdit", "settings": []})");
    }

    void brokenLayoutsFail()
    {
        QFETCH(QByteArray, components);
        TTestForm form;
        // Types derived from Exception pass too. A new form for each row keeps a half-built one
        // out of the next.
        QVERIFY_THROWS_EXCEPTION(Exception, LayoutLoader(registry).load(&form, layout(components)));
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
