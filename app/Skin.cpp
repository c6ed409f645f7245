/*
 * Dresses the application in one style sheet read from its embedded resources. Switching on marks
 * the widgets that exist, filters the application's events to mark later ones, then sets the
 * sheet; switching off takes the filter and the sheet away but leaves the marks.
 */
#include "app/Skin.h"

#include "platform/properties/Components.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

namespace velloran {
namespace {

constexpr char kSkinResourceFolder[] = ":/skins/";
constexpr char kSkinResourceSuffix[] = ".qss";

QString SkinResource(const QString &store)
{
    QString name = store;
    if (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')')))
        name = name.mid(1, name.size() - 2);
    return QLatin1String(kSkinResourceFolder) + name + QLatin1String(kSkinResourceSuffix);
}

} // namespace

SkinData::SkinData(QObject *parent) : QObject(parent)
{
    setObjectName(QLatin1String(kSkinComponentName));
}

SkinData::~SkinData()
{
    // The sheet is set on the application, so it would otherwise outlast this object.
    if (active_)
        remove();
}

void SkinData::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active_)
        apply();
    else
        remove();
}

void SkinData::setSkinStore(const QString &skinStore)
{
    skinStore_ = skinStore;
    if (active_)
        apply();
}

QString SkinData::styleSheet() const
{
    QFile file(SkinResource(skinStore_));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Widgets that exist already are marked here; the ones made later as they are
// polished, which happens before the style sheet reads their properties.
void SkinData::apply()
{
    for (QWidget *widget : QApplication::allWidgets())
        mark(*widget);
    // Qt keeps a filter once per object, so setSkinStore may come here again while the skin is on.
    qApp->installEventFilter(this);
    qApp->setStyleSheet(styleSheet());
}

void SkinData::remove()
{
    qApp->removeEventFilter(this);
    qApp->setStyleSheet(QString());
}

void SkinData::mark(QWidget &widget) const
{
    // An invalid value removes the dynamic property, so a widget that has since received the
    // disable tag loses its earlier mark.
    if (Tag(widget) == disableTag_)
        widget.setProperty(kSkinnedProperty, QVariant());
    else
        widget.setProperty(kSkinnedProperty,
                           QLatin1String(widget.isWindow() ? kSkinnedWindow : kSkinnedControl));
}

bool SkinData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish && watched->isWidgetType())
        mark(*static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace velloran
