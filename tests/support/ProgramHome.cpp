#include "tests/support/ProgramHome.h"

#include <QDir>
#include <QFile>

namespace velloran::test {

namespace {

struct HomeFolder {
    const char *variable;
    const char *name;
};

constexpr char kCache[] = "cache";
constexpr char kConfig[] = "config";
constexpr char kTemp[] = "tmp";

constexpr HomeFolder kHomeFolders[] = {
    {"HOME", "home"},
    {"XDG_CACHE_HOME", kCache},
    {"XDG_CONFIG_HOME", kConfig},
    {"XDG_DATA_HOME", "data"},
    {"XDG_STATE_HOME", "state"},
    {"XDG_RUNTIME_DIR", "runtime"},
    {"TMPDIR", kTemp},
};

} // namespace

// Qt wants the runtime folder to be the user's alone; the rest may be too.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

ProgramHome::ProgramHome()
{
    for (const HomeFolder &home : kHomeFolders) {
        QDir().mkpath(folder(home.name));
        QFile::setPermissions(folder(home.name), kOwnerOnly);
    }
}

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const HomeFolder &home : kHomeFolders)
        environment.insert(QString::fromLatin1(home.variable), folder(home.name));
    return environment;
}

QString ProgramHome::cacheFolder() const
{
    return folder(kCache);
}

QString ProgramHome::configFolder() const
{
    return folder(kConfig);
}

QString ProgramHome::tempFolder() const
{
    return folder(kTemp);
}

QString ProgramHome::folder(const char *name) const
{
    return root_.filePath(QString::fromLatin1(name));
}

} // namespace velloran::test
