// SPDX-License-Identifier: MIT
#include "platform/Layout.h"

#include "platform/Buttons.h"
#include "platform/Colors.h"
#include "platform/Control.h"
#include "platform/core/Exceptions.h"
#include "platform/Dialogs.h"
#include "platform/Edit.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/Memo.h"
#include "platform/Renditions.h"
#include "platform/ScreenScale.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Builds a form's components from a JSON layout. load() applies the form's settings, then creates,
// names, parents and configures the components one by one, storing each in the form property of
// the same name. Links between components and the tab order are only collected on the way, in
// m_links and m_tabOrder, and are resolved once all components exist; Loaded() follows the links.
// Whatever the layout gets wrong in a name or class is thrown as an Exception, which ends the
// load.
Exception layoutError(const QString &what)
{
    return Exception(Messages::badLayout(what));
}

QColor toColor(const QJsonValue &value)
{
    // A missing or non-text value reads as an empty name, which is refused like an unknown one.
    const std::optional<QColor> color = colorByName(value.toString());
    if (!color)
        throw layoutError(Messages::unknownColor(value.toString()));
    return *color;
}

TFontSpec toFontSpec(const QJsonValue &value)
{
    // A value that is no object reads as an empty one and leaves the font at its defaults, as does
    // each attribute not listed.
    const QJsonObject object = value.toObject();
    TFontSpec font;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == u"Name")
            font.Name = it.value().toString();
        else if (it.key() == u"Height")
            font.Height = it.value().toInt();
        else if (it.key() == u"Color")
            font.Color = toColor(it.value());
        else if (it.key() == u"Charset")
            font.Charset = it.value().toString();
        else if (it.key() == u"Style")
            font.Bold = it.value().toArray().contains(u"fsBold"_s);
        else
            throw layoutError(Messages::unknownFontAttribute(it.key()));
    }
    return font;
}

QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array)
        list << item.toString();
    return list;
}

// Such a property is a form field in fillField() and requireAllFields(), and a link to another
// component in applySetting().
bool isObjectPointer(QMetaType type)
{
    return type.flags().testFlag(QMetaType::PointerToQObject);
}

} // namespace

// The new component has no parent yet; load() gives it to the form before applying settings.
QObject *ComponentRegistry::create(const QString &className) const
{
    const auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd())
        throw layoutError(Messages::unknownClass(className));
    return (*it)();
}

// These names must match the "class" texts of the layouts, since create() throws for one that is
// not registered.
void registerStandardComponents(ComponentRegistry &registry)
{
    registry.add<TLabel>(u"TLabel"_s);
    registry.add<TImage>(u"TImage"_s);
    registry.add<TSpeedButton>(u"TSpeedButton"_s);
    registry.add<TBitBtn>(u"TBitBtn"_s);
    registry.add<TEdit>(u"TEdit"_s);
    registry.add<TMemo>(u"TMemo"_s);
    registry.add<TFontDialog>(u"TFontDialog"_s);
    registry.add<TSaveDialog>(u"TSaveDialog"_s);
}

QByteArray readLayoutResource(const QString &resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw layoutError(Messages::missingResource(resourcePath));
    return file.readAll();
}

void LayoutLoader::load(QWidget *form, const QByteArray &layout)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(layout, &parseError);
    if (document.isNull())
        throw layoutError(parseError.errorString());
    if (!document.isObject())
        throw layoutError(Messages::notAnObject());
    // A loader may be used again, so nothing from an earlier load may remain.
    m_form = form;
    m_links.clear();
    m_tabOrder.clear();
    m_pictures.clear();

    const QJsonObject root = document.object();
    const QJsonArray formSettings = root.value(u"settings").toArray();
    // A setting is a pair of name and value, such as ["Left", 10].
    for (const QJsonValue &setting : formSettings)
        applySetting(form, setting[0].toString(), setting[1]);

    QList<QObject *> components;
    const QJsonArray componentList = root.value(u"components").toArray();
    for (const QJsonValue &entry : componentList) {
        const QString name = entry[u"name"].toString();
        QObject *component = m_registry.create(entry[u"class"].toString());
        // Named before its settings are applied: the error messages and fillField() use the object
        // name.
        component->setObjectName(name);
        // QObject::setParent is not virtual and does not suit widgets, so a widget needs QWidget's
        // own. From here the form owns the component, also when a setting throws.
        if (auto *widget = qobject_cast<QWidget *>(component))
            widget->setParent(form);
        else
            component->setParent(form);
        const QJsonArray settings = entry[u"settings"].toArray();
        for (const QJsonValue &setting : settings)
            applySetting(component, setting[0].toString(), setting[1]);
        fillField(component);
        components << component;
    }
    requireAllFields();

    // Resolved only now, so that a component can refer to one listed after it. If two share a
    // name, the later one is taken.
    for (const Link &link : std::as_const(m_links)) {
        QObject *target = nullptr;
        for (QObject *component : std::as_const(components)) {
            if (component->objectName() == link.target)
                target = component;
        }
        if (!target)
            throw layoutError(Messages::unknownComponent(link.target));
        link.component->setProperty(link.setting.toUtf8().constData(), QVariant::fromValue(target));
    }

    // After the links, as Loaded() may rely on them. TEdit starts reporting changes here, which is
    // why its stored text raises no OnChange.
    for (QObject *component : std::as_const(components)) {
        if (auto *loadable = dynamic_cast<TLoadable *>(component))
            loadable->Loaded();
    }

    // Stable, so equal numbers keep the layout's order: A with 2, B with 0 and C with 2 become B,
    // A, C.
    std::stable_sort(m_tabOrder.begin(), m_tabOrder.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Each call puts the second widget right after the first, so the chain must be made from front
    // to back: B to A, then A to C.
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder[i - 1].second, m_tabOrder[i].second);
    for (const auto &[order, widget] : std::as_const(m_tabOrder)) {
        // The window is normally not shown yet, when isVisible() would be false for every child;
        // isHidden() tells only which ones were hidden on purpose.
        if (!widget->isHidden() && widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void LayoutLoader::fillField(QObject *component)
{
    const QMetaObject *meta = m_form->metaObject();
    const int index = meta->indexOfProperty(component->objectName().toUtf8().constData());
    // A component without a form property of its name is allowed; it just lives as the form's
    // child.
    if (index < 0)
        return;
    const QMetaProperty field = meta->property(index);
    const QMetaObject *fieldClass = field.metaType().metaObject();
    // The component must be of the field's class or derived from it: a TLabel fits a TLabel or
    // QWidget pointer, but not a TEdit pointer. fieldClass is null where Qt does not know the
    // class behind the pointer.
    if (!isObjectPointer(field.metaType()) || !fieldClass || !component->metaObject()->inherits(fieldClass))
        throw layoutError(Messages::classDoesNotFit(QString::fromLatin1(component->metaObject()->className()),
                                                    component->objectName()));
    field.write(m_form, QVariant::fromValue(component));
}

// The handlers reach every component through the form's fields: a window with
// one of them left empty is not built.
void LayoutLoader::requireAllFields() const
{
    const QMetaObject *meta = m_form->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty field = meta->property(i);
        if (isObjectPointer(field.metaType()) && !field.read(m_form).value<QObject *>())
            throw layoutError(Messages::missingComponent(QString::fromLatin1(field.name())));
    }
}

void LayoutLoader::applySetting(QObject *object, const QString &name, const QJsonValue &value)
{
    // The names below are handled here for widgets only. Font or Color on another object, such as
    // the Font of a TFontDialog, goes on to the property lookup and is stored unscaled.
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget) {
        if (name == u"Left") {
            // Each of the four settings keeps the other coordinate or extent, so they can come in
            // any order.
            widget->move(toScreen(value.toInt()), widget->y());
            return;
        }
        if (name == u"Top") {
            widget->move(widget->x(), toScreen(value.toInt()));
            return;
        }
        // QWidget::resize leaves out the window frame, so the client width and the width are set
        // alike.
        if (name == u"Width" || name == u"ClientWidth") {
            widget->resize(toScreen(value.toInt()), widget->height());
            return;
        }
        if (name == u"Height" || name == u"ClientHeight") {
            widget->resize(widget->width(), toScreen(value.toInt()));
            return;
        }
        if (name == u"Color") {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, toColor(value));
            widget->setPalette(palette);
            return;
        }
        if (name == u"Font") {
            const TFontSpec stored = toFontSpec(value);
            QFont font(stored.face());
            font.setPixelSize(toScreen(stored.pixelHeight()));
            font.setBold(stored.Bold);
            widget->setFont(font);
            QPalette palette = widget->palette();
            // Three roles, because labels paint with WindowText, text boxes with Text and buttons
            // with ButtonText.
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(role, stored.Color);
            widget->setPalette(palette);
            return;
        }
        if (name == u"Visible") {
            widget->setVisible(value.toBool());
            return;
        }
        if (name == u"AccessibleName") {
            widget->setAccessibleName(value.toString());
            return;
        }
        if (name == u"Enabled") {
            widget->setEnabled(value.toBool());
            return;
        }
        if (name == u"TabOrder") {
            // Only noted: the order can be chained once every widget is known.
            m_tabOrder.append({value.toInt(), widget});
            return;
        }
        // setProperty also accepts a name the form does not declare, keeping it as a dynamic
        // property, where the lookup below would throw.
        if (widget == m_form && (name == u"PixelsPerInch" || name == u"TextHeight")) {
            // The resolution the layout was made for; scaling uses the screen's.
            widget->setProperty(name.toUtf8().constData(), value.toInt());
            return;
        }
    }

    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    if (index < 0)
        throw layoutError(Messages::unknownProperty(object->objectName(), name));
    const QMetaProperty property = meta->property(index);
    const QMetaType type = property.metaType();
    QVariant converted;
    // Handlers and links come as names in plain text, so they are told by the property's type and
    // leave before any conversion.
    if (type == QMetaType::fromType<TNotifyEvent>()) {
        bindHandler(object, name, value.toString());
        return;
    }
    if (isObjectPointer(type)) {
        // The target may not exist yet; load() looks it up by this name later.
        m_links.append({object, name, value.toString()});
        return;
    }
    if (type == QMetaType::fromType<Renditions>()) {
        converted = QVariant::fromValue(pictures(value.toString()));
    } else if (type == QMetaType::fromType<QColor>()) {
        converted = toColor(value);
    } else if (type == QMetaType::fromType<TFontSpec>()) {
        converted = QVariant::fromValue(toFontSpec(value));
    } else if (type == QMetaType::fromType<QStringList>()) {
        converted = toStringList(value);
    } else {
        // Plain types rely on QVariant's conversion: for an int property the text "12" becomes 12,
        // while "abc" fails and throws.
        converted = value.toVariant();
        if (!converted.convert(type))
            throw layoutError(Messages::badValue(object->objectName(), name));
    }
    if (!property.write(object, converted))
        throw layoutError(Messages::refusedValue(object->objectName(), name));
}

// Reads each file once per load, however many components name it. An unreadable one throws before
// it can enter the cache.
Renditions LayoutLoader::pictures(const QString &path)
{
    auto known = m_pictures.constFind(path);
    if (known != m_pictures.constEnd())
        return *known;
    const Renditions renditions = Renditions::fromFile(path);
    if (renditions.isNull())
        throw layoutError(Messages::unreadablePicture(path));
    m_pictures.insert(path, renditions);
    return renditions;
}

void LayoutLoader::bindHandler(QObject *object, const QString &event, const QString &handler)
{
    QObject *form = m_form;
    // The handler must be known to Qt's meta-object system and take exactly one QObject pointer:
    // "OkClick" is looked up as "OkClick(QObject*)".
    const int method = form->metaObject()->indexOfMethod(u"%1(QObject*)"_s.arg(handler).toUtf8().constData());
    if (method < 0)
        throw layoutError(Messages::unknownHandler(handler));
    // Called through the form's own generated code, so that an exception of
    // the handler reaches our caller without passing through Qt's frames.
    TNotifyEvent call = [form, method](QObject *sender) {
        // The layout qt_metacall expects: slot 0 is for the return value, null to discard it, and
        // the next holds the address of the argument, not the argument itself.
        void *args[] = {nullptr, &sender};
        form->qt_metacall(QMetaObject::InvokeMetaMethod, method, args);
    };
    object->setProperty(event.toUtf8().constData(), QVariant::fromValue(call));
}
