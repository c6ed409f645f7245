#include "tests/support/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velloran::test {

namespace {

using namespace std::chrono_literals;

constexpr auto kProcessEndWait = 20s;
constexpr auto kSignalWait = 20s;
// Where the office keeps the sockets of its pipes.
constexpr char kPipeFolder[] = "/tmp";
constexpr int kHexBase = 16;
// A descriptor's link names a socket as "socket:[inode]".
constexpr char kSocketLinkPrefix[] = "socket:[";
// The fields of /proc/net/unix that hold a socket's inode and its path.
constexpr qsizetype kUnixInodeField = 6;
constexpr qsizetype kUnixPathField = 7;
// The fields of /proc/PID/stat, counted after the command's name.
constexpr qsizetype kStateField = 0;
constexpr qsizetype kParentField = 1;

// A field of /proc/PID/status that holds a signal mask, as a number.
quint64 statusMask(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().toULongLong(nullptr, kHexBase);
    }
    return 0;
}

// This user's office pipe files, each followed by its pipe's name.
QString pipeFilePrefix(uint user)
{
    return QStringLiteral("OSL_PIPE_%1_").arg(user);
}

quint64 signalBit(int signalNumber)
{
    return quint64{1} << (signalNumber - 1);
}

// The fields of /proc/PID/stat after the command's name, which may itself
// hold spaces and parentheses; none when the process is gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    if (afterName < 0)
        return {};
    return line.mid(afterName + 1).simplified().split(' ');
}

qint64 parentOf(qint64 pid)
{
    return statFields(pid).value(kParentField).toLongLong();
}

} // namespace

bool processAlive(qint64 pid)
{
    const QByteArray state = statFields(pid).value(kStateField);
    return !state.isEmpty() && state != "Z" && state != "X";
}

bool waitUntilProcessEnded(qint64 pid)
{
    // A process descriptor becomes readable when the process ends.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (process < 0)
        return !processAlive(pid);
    pollfd end{process, POLLIN, 0};
    const int waited = ::poll(&end, 1, static_cast<int>(std::chrono::milliseconds(kProcessEndWait).count()));
    ::close(process);
    // A zombie has ended too: its parent just has not collected it yet.
    return waited > 0 || !processAlive(pid);
}

bool catchesSignal(qint64 pid, int signalNumber)
{
    return (statusMask(pid, "SigCgt") & signalBit(signalNumber)) != 0;
}

bool waitUntilSignalTaken(qint64 pid, int signalNumber)
{
    // The kernel tells no one when a signal is taken, so its pending mask is
    // watched; the process takes it at its next step, and this thread only
    // gives way to it meanwhile.
    const QDeadlineTimer deadline(kSignalWait);
    while (((statusMask(pid, "SigPnd") | statusMask(pid, "ShdPnd")) & signalBit(signalNumber)) != 0) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

std::vector<qint64> officesOnPipe(const QString &pipeName)
{
    // A process the office forks carries the office's command line until it
    // runs its helper: it is that office's, not another one.
    const std::vector<qint64> mentioning = processesMentioning(QStringLiteral("pipe,name=%1;").arg(pipeName));
    std::vector<qint64> offices;
    std::copy_if(mentioning.begin(), mentioning.end(), std::back_inserter(offices), [&mentioning](qint64 pid) {
        return std::find(mentioning.begin(), mentioning.end(), parentOf(pid)) == mentioning.end();
    });
    return offices;
}

std::vector<qint64> processesMentioning(const QString &text)
{
    const QByteArray marker = text.toUtf8();
    std::vector<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(marker) && processAlive(pid))
            pids.push_back(pid);
    }
    return pids;
}

QString pipeFileOf(const QString &pipeName)
{
    return pipeFileOf(pipeName, ::getuid());
}

QString pipeFileOf(const QString &pipeName, uint user)
{
    return QDir(QString::fromLatin1(kPipeFolder)).filePath(pipeFilePrefix(user) + pipeName);
}

QStringList pipeSocketsOf(uint user)
{
    const QDir pipes(QString::fromLatin1(kPipeFolder));
    QStringList sockets;
    for (const QString &pipe : pipes.entryList({pipeFilePrefix(user) + QLatin1Char('*')}, QDir::System))
        sockets << pipes.filePath(pipe);
    return sockets;
}

QStringList socketFilesOf(qint64 pid)
{
    // The process's descriptors name their sockets by inode; the kernel's
    // table of local sockets gives each bound one's path.
    QSet<QByteArray> inodes;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = descriptor.symLinkTarget();
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String(kSocketLinkPrefix)))
            inodes.insert(name.mid(qsizetype(std::strlen(kSocketLinkPrefix))).chopped(1).toLatin1());
    }
    QStringList files;
    QFile table(QStringLiteral("/proc/%1/net/unix").arg(pid));
    if (!table.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > kUnixPathField && inodes.contains(fields[kUnixInodeField])
            && fields[kUnixPathField].startsWith('/'))
            files << QFile::decodeName(fields[kUnixPathField]);
    }
    files.removeDuplicates();
    return files;
}

void removeStalePipeFiles()
{
    removeStalePipeFiles(::getuid());
}

void removeStalePipeFiles(uint user)
{
    for (const QString &pipe : pipeSocketsOf(user)) {
        const QByteArray path = QFile::encodeName(pipe);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
            continue;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return;
        // Refused: nobody listens there any more.
        if (::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno == ECONNREFUSED)
            QFile::remove(pipe);
        ::close(probe);
    }
}

} // namespace velloran::test
