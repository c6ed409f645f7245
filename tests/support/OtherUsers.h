#pragma once

// The machine's other users, for the cases about files, permissions and who
// may reach what. Tests run as root, which may read and write every file:
// such cases run the program as an unprivileged account instead, and the
// files it must not reach belong to root or to a second account.

#include <QProcess>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace velloran::test {

struct UserAccount {
    uid_t uid;
    gid_t gid;
};

// The account a case runs the program as ("nobody"), when this process may
// act as another user (it runs as root); none otherwise.
std::optional<UserAccount> unprivilegedUser();
// A second unprivileged account ("daemon"), for "another user than the one
// running the program"; none where there is no such account or no root.
std::optional<UserAccount> secondUser();

// Gives the file or folder, with everything in it, to the account.
bool giveTo(const QString &path, const UserAccount &account);
// Lets every user pass through the folder and each folder above it that
// this process owns (o+x), so that another account reaches what lies below.
void openTheWayTo(const QString &folder);

// Starts program as the account, with the umask, in environment.
void startAs(QProcess &process, const UserAccount &account, mode_t umask, const QString &program,
             const QStringList &arguments, const QProcessEnvironment &environment);

// Whether check holds when run by the account: the answer of a child
// process that has become that account. The child is a forked copy of this
// process, so check may do only what is safe there (anything, where this
// process has no other threads).
bool holdsAs(const UserAccount &account, const std::function<bool()> &check);

// Whether the account can connect to the Unix socket at path.
bool canConnectAs(const UserAccount &account, const QString &socketPath);

} // namespace velloran::test
