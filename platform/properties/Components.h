#pragma once

#include <QList>
#include <QObject>
#include <QStringView>
#include <QWidget>

namespace velloran {

// Components are objects with a name; names are looked up ignoring letter case
// and an empty name never matches. Qt's own inner parts (named "qt_...", such as
// a spin box's edit line) are not components.

// The components a form owns: its named descendants in the order they were
// created, each container's children right after it.
QList<QObject *> OwnedComponents(const QObject &form);
QObject *FindOwnedComponent(const QObject &form, QStringView name);

// The named widgets directly inside parent, in the order they were added.
QList<QWidget *> ChildControls(const QWidget &parent);
QWidget *FindChildControl(const QWidget &parent, QStringView name);

// The component's tag, 0 when none was given.
int Tag(const QObject &component);
void SetTag(QObject &component, int tag);

bool IsBitmapButton(const QObject &component);

// The application's own components (its forms), in the order they were
// registered; a component leaves the list when it is destroyed. The application
// registers each form as it creates it, since Qt's list of top-level widgets
// has no defined order.
void RegisterApplicationComponent(QObject &component);
QList<QObject *> ApplicationComponents();
QObject *FindApplicationComponent(QStringView name);

} // namespace velloran
