#pragma once

// A home of its own for a program a test starts: HOME, the XDG folders and
// TMPDIR all in one temporary folder, so that the program finds none of the
// user's settings, starts no office on the user's pipe or profile, and
// leaves nothing behind once the folder goes.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace velloran::test {

struct UserAccount;

class ProgramHome {
public:
    ProgramHome();
    // A home that belongs to the account, in a place it can reach.
    explicit ProgramHome(const UserAccount &owner);

    // This process's environment with the home's folders in place.
    QProcessEnvironment environment() const;
    // The home's XDG folders and TMPDIR alone, all that isolates a program:
    // what a program started with an empty environment (env -i) sees, but
    // kept from the user's folders.
    QProcessEnvironment isolationOnly() const;
    // One of its folders by its name ("home", "cache", "tmp", ...).
    QString folder(const char *name) const;

private:

    QTemporaryDir root_;
};

} // namespace velloran::test
