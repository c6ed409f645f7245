/*
 * Copies this process's environment and points five of its variables at folders made under one
 * base folder. The paths handed on are absolute only if that folder's path is.
 */
#include "tests/support/ProgramEnvironment.h"

#include <QDir>
#include <QFile>

namespace velloran::test {

namespace {

struct Place {
    const char *variable;
    const char *folder;
};

constexpr Place kPlaces[] = {
    {"HOME", "home"},
    {"XDG_CACHE_HOME", "home/.cache"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_RUNTIME_DIR", "runtime"},
    {"TMPDIR", "tmp"},
};

// The runtime folder must be the user's alone.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

QProcessEnvironment programEnvironment(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir base(folder);
    for (const Place &place : kPlaces) {
        const QString path = base.filePath(QString::fromLatin1(place.folder));
        QDir().mkpath(path);
        // Set after mkpath, which leaves the mode to the umask. The owner keeps the right to
        // enter, so home/.cache can still be made inside home.
        QFile::setPermissions(path, kOwnerOnly);
        environment.insert(QString::fromLatin1(place.variable), path);
    }
    return environment;
}

} // namespace velloran::test
