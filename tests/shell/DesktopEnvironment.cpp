#include "tests/shell/DesktopEnvironment.h"

#include "tests/shell/ElfFiles.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace velloran::test {
namespace {

constexpr char kSystemMimeDatabase[] = "/usr/share/mime";
constexpr char kDesktopFileName[] = "velloran-test-viewer.desktop";

DesktopEnvironment environment;

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
}

} // namespace

void setUpDesktopEnvironment(const QString &root)
{
    environment.root = root;
    environment.markerFile = root + QStringLiteral("/opened-file");
    const QString dataHome = root + QStringLiteral("/data");
    const QString configHome = root + QStringLiteral("/config");
    const QString dataDirs = root + QStringLiteral("/system-data");
    const QString configDirs = root + QStringLiteral("/system-config");
    for (const QString &folder : {dataHome + QStringLiteral("/applications"), configHome, dataDirs, configDirs})
        makeFolder(folder);
    // The content types still come from the system's database.
    if (!QFile::link(QLatin1String(kSystemMimeDatabase), dataDirs + QStringLiteral("/mime")))
        throw std::runtime_error("cannot link the MIME database");

    // Writes its first argument to the marker in one step, so that the test
    // never reads half of it.
    const QString viewer = root + QStringLiteral("/viewer.sh");
    writeFile(viewer, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                          .arg(environment.markerFile)
                          .toUtf8());
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopFileName),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Velloran test viewer\n"
                             "Exec=%1 %f\nMimeType=text/plain;\nNoDisplay=true\n")
                  .arg(viewer)
                  .toUtf8());
    writeFile(configHome + QStringLiteral("/mimeapps.list"),
              QStringLiteral("[Default Applications]\ntext/plain=%1\n").arg(QLatin1String(kDesktopFileName)).toUtf8());

    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    qputenv("XDG_DATA_DIRS", dataDirs.toUtf8());
    qputenv("XDG_CONFIG_DIRS", configDirs.toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    qputenv("GIO_USE_VFS", "local");
}

const DesktopEnvironment &desktopEnvironment()
{
    return environment;
}

} // namespace velloran::test
