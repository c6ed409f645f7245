/*
 * Reads and writes a small set of widget properties as text, under names that differ from Qt's
 * own. A table links widget class and name to the Qt property and the kind of its value; both
 * directions look up the row first, then convert between text and QVariant by that kind. Unknown
 * names and text that does not convert end in an AppError.
 */
#include "platform/properties/PublishedProperties.h"

#include "platform/core/AppError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVariant>

#include <algorithm>
#include <array>

namespace velloran {

namespace {

enum class ValueKind { Text, Integer, Boolean };

// One row of the table; kind has to suit the type of the Qt property, as it alone picks the
// conversion.
struct PublishedProperty {
    const QMetaObject *widgetClass;
    QLatin1StringView name;
    const char *qtProperty;
    ValueKind kind;
};

// A name counts only together with its class: "Checked" has a row for check boxes and another for
// radio buttons, and a spin box has no "Text".
const std::array kPublishedProperties{
    PublishedProperty{&QLineEdit::staticMetaObject, QLatin1StringView("Text"), "text", ValueKind::Text},
    PublishedProperty{&QComboBox::staticMetaObject, QLatin1StringView("ItemIndex"), "currentIndex",
                      ValueKind::Integer},
    PublishedProperty{&QCheckBox::staticMetaObject, QLatin1StringView("Checked"), "checked",
                      ValueKind::Boolean},
    PublishedProperty{&QRadioButton::staticMetaObject, QLatin1StringView("Checked"), "checked",
                      ValueKind::Boolean},
    PublishedProperty{&QSpinBox::staticMetaObject, QLatin1StringView("Value"), "value", ValueKind::Integer},
};

constexpr QLatin1StringView kTrueName("True");
constexpr QLatin1StringView kFalseName("False");

const PublishedProperty *FindPublishedProperty(const QObject &component, QStringView name)
{
    const QMetaObject *componentClass = component.metaObject();
    const auto found = std::find_if(kPublishedProperties.begin(), kPublishedProperties.end(),
                                    [&](const PublishedProperty &property) {
                                        // inherits is also true for the class itself, so a row
                                        // serves a widget class and everything derived from it.
                                        return componentClass->inherits(property.widgetClass)
                                               && name.compare(property.name, Qt::CaseInsensitive) == 0;
                                    });
    return found == kPublishedProperties.end() ? nullptr : &*found;
}

// The reference points into the constant table and so stays valid.
const PublishedProperty &RequirePublishedProperty(const QObject &component, QStringView name)
{
    const PublishedProperty *property = FindPublishedProperty(component, name);
    if (!property)
        throw AppError(formatMessage(QString::fromLatin1(kPropertyDoesNotExist), name.toString()));
    return *property;
}

int IntegerFromText(const QString &text)
{
    bool ok = false;
    // Decimal only: "0x10", an empty text and "2147483648", one more than an int holds, all throw
    // instead of becoming 0.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw AppError(formatMessage(QString::fromLatin1(kInvalidIntegerValue), text));
    return value;
}

// Accepts just the two names in any letter case; "1" or "yes" throws.
bool BooleanFromText(const QString &text)
{
    if (text.compare(kTrueName, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(kFalseName, Qt::CaseInsensitive) == 0)
        return false;
    throw AppError(formatMessage(QString::fromLatin1(kInvalidBooleanValue), text));
}

QVariant VariantFromText(ValueKind kind, const QString &text)
{
    switch (kind) {
    case ValueKind::Integer:
        return IntegerFromText(text);
    case ValueKind::Boolean:
        return BooleanFromText(text);
    case ValueKind::Text:
        break;
    }
    return text;
}

// The reverse of VariantFromText: a boolean is written as "True" or "False", which BooleanFromText
// reads back.
QString TextFromVariant(ValueKind kind, const QVariant &value)
{
    switch (kind) {
    case ValueKind::Integer:
        return QString::number(value.toInt());
    case ValueKind::Boolean:
        return value.toBool() ? kTrueName : kFalseName;
    case ValueKind::Text:
        break;
    }
    return value.toString();
}

} // namespace

bool HasPublishedProperty(const QObject &component, QStringView name)
{
    return FindPublishedProperty(component, name) != nullptr;
}

QString GetPropertyValue(const QObject &component, QStringView name)
{
    const PublishedProperty &property = RequirePublishedProperty(component, name);
    return TextFromVariant(property.kind, component.property(property.qtProperty));
}

void SetPropertyValue(QObject &component, QStringView name, const QString &value)
{
    const PublishedProperty &property = RequirePublishedProperty(component, name);
    // The text is converted before the property is touched, so a bad value throws and leaves the
    // widget as it was. The widget's own setter still applies its limits: a spin box with a
    // maximum of 99 given "150" ends up at 99.
    component.setProperty(property.qtProperty, VariantFromText(property.kind, value));
}

} // namespace velloran
