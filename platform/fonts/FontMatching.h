#pragma once

// The fonts the office draws with, as fontconfig chooses them: the aliases
// this program brings for families few machines have, and whether a family
// is drawn with itself or with one of its stand-ins.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace velloran::fonts {

// The aliases as a fontconfig configuration file of their own, as the
// package installs it for fontconfig's conf.d.
QByteArray aliasConfiguration();

// Where fontconfig's configuration does not load the installed aliases (a
// program run from its build folder): writes into folder a configuration
// that holds the system's and the aliases, and returns its name, for an
// office started with FONTCONFIG_FILE naming it. None when the system's
// configuration has them already or the file cannot be written.
std::optional<QString> writeConfigurationWithAliases(const QString &folder);

// Whether two names name one family, as fontconfig compares them: blanks
// and case aside.
bool SameFamily(QString first, QString second);

// Loads the configuration the office draws with, or loads it anew when
// fonts were added or removed since. Fontconfig's own first load is not
// safe on several threads at once: call this before jobs start checking
// fonts side by side.
void PrepareFontMatching();

// The families of the list that are neither installed nor bound to an
// installed stand-in, each once, in the order of the list. Any thread may
// ask, once PrepareFontMatching has run.
QStringList unmatchedFamilies(const QStringList &families);

} // namespace velloran::fonts
