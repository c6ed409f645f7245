#include "platform/office/OfficeProcess.h"

#include "platform/core/AppError.h"
#include "platform/office/OfficeFonts.h"
#include "platform/office/OfficeMessages.h"
#include "platform/office/OfficeUno.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <array>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::office::detail {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 30s;
constexpr auto kKillWait = 10s;
// The exit code with which the office asks its launcher to start it again.
constexpr int kRestartExitCode = 81;
// A child whose parent died before it could ask to die with it.
constexpr int kOrphanExitCode = 1;
constexpr mode_t kOfficeUmask = 077;
// The signals of a crash; no thread blocks them in its ordinary work, as
// one of them then would end the process at once.
constexpr std::array kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
const QByteArray kBlockedSignalsField = QByteArrayLiteral("SigBlk:");

// The signals the thread blocks, as the kernel shows them: bit n - 1 for
// signal n.
std::optional<quint64> blockedSignals(const QString &threadFolder)
{
    QFile status(threadFolder + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(kBlockedSignalsField))
            continue;
        bool ok = false;
        const quint64 mask = line.mid(kBlockedSignalsField.size()).trimmed().toULongLong(&ok, 16);
        return ok ? std::optional(mask) : std::nullopt;
    }
    return std::nullopt;
}

bool blocksCrashSignals(quint64 mask)
{
    return std::all_of(kCrashSignals.begin(), kCrashSignals.end(),
                       [mask](int signal) { return (mask >> (signal - 1) & 1U) != 0; });
}

} // namespace

std::optional<qint64> threadInCrashHandler(qint64 pid)
{
    const QDir threads(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &thread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::optional<quint64> mask = blockedSignals(threads.filePath(thread));
        if (mask && blocksCrashSignals(*mask))
            return thread.toLongLong();
    }
    return std::nullopt;
}

std::function<bool()> stuckInCrashHandler(qint64 pid)
{
    return [pid, seenBefore = std::optional<qint64>()]() mutable {
        const std::optional<qint64> seen = threadInCrashHandler(pid);
        const bool stuck = seen && seen == seenBefore;
        seenBefore = seen;
        return stuck;
    };
}

QStringList officeArguments(const OfficeSettings &settings)
{
    const QString profileUrl = QUrl::fromLocalFile(QDir(settings.profileDir).absolutePath()).toString(QUrl::FullyEncoded);
    return {
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--nolockcheck"),
        // The office would keep copies of its profile for its safe mode,
        // written as it quits; ours is private and has no use for them.
        QStringLiteral("-env:SecureUserConfig=false"),
        QStringLiteral("-env:UserInstallation=") + profileUrl,
        QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(settings.pipeName),
    };
}

OfficeProcess::OfficeProcess(const OfficeSettings &settings)
{
    // soffice.bin itself rather than the soffice script: the script's
    // launcher would stand between us and the office, so that neither the
    // kernel's death signal nor our own kill would reach the office.
    process_.setProgram(settings.officeProgram);
    process_.setArguments(officeArguments(settings));
    process_.setProcessEnvironment(officeEnvironment(settings));
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());

    const pid_t parent = ::getpid();
    process_.setChildProcessModifier([parent] {
        // Its own process group, so that a Ctrl+C meant for the program does
        // not end the office under a running conversion.
        ::setpgid(0, 0);
        // What the office makes (its pipe's socket, its temporary folder,
        // the slide pictures) is this user's alone, whatever the umask.
        ::umask(kOfficeUmask);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(kOrphanExitCode);
    });
    start();
}

OfficeProcess::~OfficeProcess()
{
    kill();
}

void OfficeProcess::start()
{
    process_.start();
    if (!process_.waitForStarted(static_cast<int>(std::chrono::milliseconds(kStartWait).count())))
        throw AppError(formatMessage(messages::OfficeStartFailed, {process_.program(), process_.errorString()}));
    pid_ = process_.processId();
}

bool OfficeProcess::isRunning()
{
    return !waitForExit(0ms);
}

bool OfficeProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (process_.state() == QProcess::NotRunning)
        return true;
    process_.waitForFinished(static_cast<int>(timeout.count()));
    return process_.state() == QProcess::NotRunning;
}

bool OfficeProcess::endedAskingForRestart() const
{
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit
        && process_.exitCode() == kRestartExitCode;
}

void OfficeProcess::restart()
{
    start();
}

void OfficeProcess::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(static_cast<int>(std::chrono::milliseconds(kKillWait).count()));
}

} // namespace velloran::office::detail
