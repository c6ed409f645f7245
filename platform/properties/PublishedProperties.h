#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

namespace velloran {

inline constexpr char kPropertyDoesNotExist[] = "Property %s does not exist";
inline constexpr char kInvalidIntegerValue[] = "'%s' is not a valid integer value";
inline constexpr char kInvalidBooleanValue[] = "'%s' is not a valid boolean value";

// The widgets present the published properties of their VCL counterparts under
// those names, looked up ignoring letter case:
//   QLineEdit "Text", QComboBox "ItemIndex", QCheckBox and QRadioButton
//   "Checked", QSpinBox "Value".
// Every other object, a push button or a group box among them, has none, even
// where Qt has a property of the same name.

bool HasPublishedProperty(const QObject &component, QStringView name);

// The value as text: text as it is, integers in decimal, truth values as
// "True" or "False". Raises AppError when the component has no such property.
QString GetPropertyValue(const QObject &component, QStringView name);

// Sets the property from its text form. Raises AppError when the component has
// no such property or the text does not convert to the property's type.
void SetPropertyValue(QObject &component, QStringView name, const QString &value);

} // namespace velloran
