#include "util/Files.h"

#include <QFileInfo>

namespace velloran {

QString GetAppPath()
{
    // The kernel's own link to the image, so that no application object is needed.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetAppDir()
{
    const QString path = GetAppPath();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ChangeFileExt(const QString &name, const QString &ext)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (dot > slash)
        return name.left(dot) + ext;
    return name + ext;
}

} // namespace velloran
