#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace velloran::test {

// The environment for a program a test starts: this one's, with HOME, the XDG
// folders and TMPDIR inside folder (made here), so that the program never
// touches the user's own.
QProcessEnvironment programEnvironment(const QString &folder);

} // namespace velloran::test
