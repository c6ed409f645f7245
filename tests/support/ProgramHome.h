#pragma once

// A home of its own for a program a test starts: HOME, the XDG folders and
// TMPDIR all in one temporary folder, so that the program finds none of the
// user's settings, starts no office on the user's pipe or profile, and
// leaves nothing behind once the folder goes.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace velloran::test {

class ProgramHome {
public:
    ProgramHome();

    // This process's environment with the home's folders in place.
    QProcessEnvironment environment() const;

private:
    QString folder(const char *name) const;

    QTemporaryDir root_;
};

} // namespace velloran::test
