/*
 * Lets a root test act as other accounts: it looks up their ids, hands files over to them, and
 * runs programs or checks under them. Programs go through setpriv; checks run in a forked child
 * that drops its rights for good and reports through its exit code, so the test process itself
 * stays root. A folder usually has to be made reachable before the other account can use what lies
 * in it.
 */
#include "tests/support/OtherUsers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velloran::test {

namespace {

constexpr char kUnprivilegedName[] = "nobody";
constexpr char kSecondName[] = "daemon";
constexpr char kSetpriv[] = "setpriv";
// How the child of holdsAs answers.
constexpr int kHolds = 0;
constexpr int kFails = 1;

std::optional<UserAccount> account(const char *name)
{
    // Only root can change to another account, so any other caller gets nothing, as for an unknown
    // name.
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd *entry = ::getpwnam(name);
    if (!entry)
        return std::nullopt;
    // The ids are copied out because getpwnam's entry is overwritten by the next lookup.
    return UserAccount{entry->pw_uid, entry->pw_gid};
}

bool chownOne(const QString &path, const UserAccount &account)
{
    // lchown changes a symbolic link itself, never the file it points to.
    return ::lchown(QFile::encodeName(path).constData(), account.uid, account.gid) == 0;
}

} // namespace

std::optional<UserAccount> unprivilegedUser()
{
    return account(kUnprivilegedName);
}

std::optional<UserAccount> secondUser()
{
    return account(kSecondName);
}

bool giveTo(const QString &path, const UserAccount &account)
{
    bool given = chownOne(path, account);
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = chownOne(entries.next(), account) && given;
    return given;
}

void openTheWayTo(const QString &folder)
{
    // Climbs from the folder to just below the root: /tmp/a/b, then /tmp/a, then /tmp.
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); path != QLatin1String("/");
         path = QFileInfo(path).path()) {
        struct stat status {};
        const QByteArray name = QFile::encodeName(path);
        // Folders of other owners stay as they are. The mask drops the file type bits from
        // st_mode, and only search is added: 0700 becomes 0701, so others can pass through but not
        // list.
        if (::stat(name.constData(), &status) == 0 && status.st_uid == ::geteuid())
            ::chmod(name.constData(), (status.st_mode & 07777) | S_IXOTH);
    }
}

void startAs(QProcess &process, const UserAccount &account, mode_t umask, const QString &program,
             const QStringList &arguments, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    // Runs in the child before setpriv starts; the mask survives exec, and the test's own stays
    // unchanged.
    process.setChildProcessModifier([umask] { ::umask(umask); });
    process.start(QString::fromLatin1(kSetpriv),
                  QStringList{QStringLiteral("--reuid=%1").arg(account.uid), QStringLiteral("--regid=%1").arg(account.gid),
                              QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                      + arguments);
}

bool holdsAs(const UserAccount &account, const std::function<bool()> &check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The user id goes last, since without root the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
            ::_exit(kFails);
        ::_exit(check() ? kHolds : kFails);
    }
    int status = 0;
    // A failed fork or a child ended by a signal counts as not holding.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == kHolds;
}

bool canConnectAs(const UserAccount &account, const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero that the cleared address already holds.
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // Only what is safe between fork and exit in a process with threads.
    return holdsAs(account, [&address] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    });
}

} // namespace velloran::test
