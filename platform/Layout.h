// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Renditions.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <utility>

class QObject;
class QWidget;

// Factories of the component classes that a stored layout may name.
class ComponentRegistry
{
public:
    using Factory = std::function<QObject *()>;

    template <class T>
    void add(const QString &className)
    {
        add(className, [] { return new T(); });
    }
    // A class whose components are made by factory, for a window that hands
    // them something of its own.
    void add(const QString &className, Factory factory) { m_factories.insert(className, std::move(factory)); }
    QObject *create(const QString &className) const;

private:
    QHash<QString, Factory> m_factories;
};

// The layer's own classes: labels, pictures, buttons, edit and memo boxes,
// the font and save dialogs.
void registerStandardComponents(ComponentRegistry &registry);

QByteArray readLayoutResource(const QString &resourcePath);

// Builds a window from its stored layout, a JSON document:
//   { "settings": [[name, value], ...],
//     "components": [ { "name": ..., "class": ..., "settings": [[name, value], ...] }, ... ] }
// Components are created in the stored order, each with its settings in the
// stored order; a setting naming a handler binds the form's method of that
// name; links between components are made once all exist; the form's
// property of a component's name receives the component. Anything unknown
// (class, setting, handler, component), a document that is not an object, a
// component whose class does not fit its field or a field left empty is a
// failure: the window is not built.
class LayoutLoader
{
public:
    explicit LayoutLoader(const ComponentRegistry &registry) : m_registry(registry) { }

    void load(QWidget *form, const QByteArray &layout);

private:
    struct Link
    {
        QObject *component;
        QString setting;
        QString target;
    };

    void fillField(QObject *component);
    void requireAllFields() const;
    void applySetting(QObject *object, const QString &name, const QJsonValue &value);
    void bindHandler(QObject *object, const QString &event, const QString &handler);
    // A picture that the layout names several times is read once.
    Renditions pictures(const QString &path);

    const ComponentRegistry &m_registry;
    QWidget *m_form = nullptr;
    QList<Link> m_links;
    QList<QPair<int, QWidget *>> m_tabOrder;
    QHash<QString, Renditions> m_pictures;
};
