/*
 * Makes the folders of a program's private home under one temporary root and builds the
 * environments that point at them, both from the kHomeFolders table.
 */
#include "tests/support/ProgramHome.h"

#include "tests/support/OtherUsers.h"
#include "tests/support/TestHome.h"

#include <QFileInfo>

#include <QDir>

namespace velloran::test {

ProgramHome::ProgramHome()
{
    makeHomeFolders(root_.path());
}

// The folders must exist before they are handed over. The way is opened from the root's parent
// upwards, since the root itself now belongs to the account.
ProgramHome::ProgramHome(const UserAccount &owner) : ProgramHome()
{
    giveTo(root_.path(), owner);
    openTheWayTo(QFileInfo(root_.path()).path());
}

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const HomeFolder &home : kHomeFolders)
        environment.insert(QString::fromLatin1(home.variable), folder(home.name));
    return environment;
}

QProcessEnvironment ProgramHome::isolationOnly() const
{
    // A QByteArray, so that != compares characters and not addresses.
    static const QByteArray kHome = "HOME";
    QProcessEnvironment environment;
    for (const HomeFolder &home : kHomeFolders) {
        if (home.variable != kHome)
            environment.insert(QString::fromLatin1(home.variable), folder(home.name));
    }
    return environment;
}

QString ProgramHome::folder(const char *name) const
{
    return root_.filePath(QString::fromLatin1(name));
}

} // namespace velloran::test
