#pragma once

#include <QString>
#include <QStringList>

namespace velloran {

// The full path of the running executable.
QString GetAppPath();

// The folder of the running executable, always ending in "/".
QString GetAppDir();

// The name with its extension replaced by ext (given with its dot), or ext
// appended when the last path component has no ".".
QString ChangeFileExt(const QString &name, const QString &ext);

} // namespace velloran
