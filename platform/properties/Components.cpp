/*
 * Finds named objects in two places: in Qt's parent-child tree below a form or widget, and in a
 * list of registered application components. The searches by name first build the matching list
 * and then share one case-insensitive lookup, so the order of a list decides which of several
 * equal names is found. The registered list holds guarded pointers and owns nothing.
 */
#include "platform/properties/Components.h"

#include "platform/properties/BitmapButton.h"

#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace velloran {

namespace {

const char kTagProperty[] = "tag";
constexpr QLatin1StringView kToolkitInternalPrefix("qt_");

bool IsToolkitInternal(const QObject &object)
{
    return object.objectName().startsWith(kToolkitInternalPrefix);
}

bool IsComponent(const QObject &object)
{
    return !object.objectName().isEmpty() && !IsToolkitInternal(object);
}

bool HasName(const QObject &object, QStringView name)
{
    return !name.isEmpty() && object.objectName().compare(name, Qt::CaseInsensitive) == 0;
}

// The first match wins; null when there is none.
template <typename T>
T *FindByName(const QList<T *> &components, QStringView name)
{
    const auto found = std::find_if(components.begin(), components.end(),
                                    [&](const T *component) { return HasName(*component, name); });
    return found == components.end() ? nullptr : *found;
}

void CollectComponents(const QObject &container, QList<QObject *> &components)
{
    for (QObject *child : container.children()) {
        // Skips the whole subtree, so named objects inside a toolkit part are not found either.
        if (IsToolkitInternal(*child))
            continue;
        if (IsComponent(*child))
            components.append(child);
        // Also done for a child without a name: it is not listed itself, but its named descendants
        // are.
        CollectComponents(*child, components);
    }
}

// An entry turns null by itself when its object is destroyed, so readers have to check each one.
std::vector<QPointer<QObject>> &ApplicationComponentList()
{
    static std::vector<QPointer<QObject>> components;
    return components;
}

} // namespace

QList<QObject *> OwnedComponents(const QObject &form)
{
    QList<QObject *> components;
    CollectComponents(form, components);
    return components;
}

QObject *FindOwnedComponent(const QObject &form, QStringView name)
{
    return FindByName(OwnedComponents(form), name);
}

// Looks one level deep only, so a widget inside an unnamed container is not found here, though
// OwnedComponents would list it.
QList<QWidget *> ChildControls(const QWidget &parent)
{
    QList<QWidget *> controls;
    for (QObject *child : parent.children()) {
        if (child->isWidgetType() && IsComponent(*child))
            controls.append(static_cast<QWidget *>(child));
    }
    return controls;
}

QWidget *FindChildControl(const QWidget &parent, QStringView name)
{
    return FindByName(ChildControls(parent), name);
}

// A missing property yields an invalid QVariant, which toInt turns into 0.
int Tag(const QObject &component)
{
    return component.property(kTagProperty).toInt();
}

void SetTag(QObject &component, int tag)
{
    component.setProperty(kTagProperty, tag);
}

bool IsBitmapButton(const QObject &component)
{
    return qobject_cast<const BitmapButton *>(&component) != nullptr;
}

void RegisterApplicationComponent(QObject &component)
{
    auto &components = ApplicationComponentList();
    // Dead entries are cleared out here, so the list does not grow as forms come and go.
    // Registering a live component again keeps its first position.
    std::erase_if(components, [](const QPointer<QObject> &entry) { return entry.isNull(); });
    if (std::find(components.begin(), components.end(), &component) == components.end())
        components.emplace_back(&component);
}

QList<QObject *> ApplicationComponents()
{
    QList<QObject *> live;
    for (const QPointer<QObject> &entry : ApplicationComponentList()) {
        if (entry)
            live.append(entry.data());
    }
    return live;
}

QObject *FindApplicationComponent(QStringView name)
{
    return FindByName(ApplicationComponents(), name);
}

} // namespace velloran
