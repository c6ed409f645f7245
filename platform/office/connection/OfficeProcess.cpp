#include "platform/office/connection/OfficeProcess.h"

#include "platform/core/AppError.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/KernelSizes.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/SystemErrors.h"
#include "platform/office/connection/OfficeFonts.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/calls/OfficeUno.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velloran::office::detail {

namespace {

using namespace std::chrono_literals;

constexpr auto kKillWait = 10s;
// The exit code with which the office asks its launcher to start it again.
constexpr int kRestartExitCode = 81;
// A child whose parent died before it could ask to die with it.
constexpr int kOrphanExitCode = 1;
// What the office may never give others: the right to write. Its sockets
// (the pipe and its own instance pipe) lie in /tmp, where the office alone
// chooses their place, and a socket admits whoever may write it. Reading
// stays as the user's umask says: the office shares some folders with the
// whole machine (its extension cache), and what it writes for this program
// is kept private by the private folders it writes into.
constexpr mode_t kNoWriteForOthers = S_IWGRP | S_IWOTH;
// What the child reports when the office cannot be run.
constexpr int kExecFailedExitCode = 127;

// The variables that choose the character set, in the order the C library
// reads them: the first one set decides.
const std::array kCharacterSetVariables{QStringLiteral("LC_ALL"), QStringLiteral("LC_CTYPE"), QStringLiteral("LANG")};
const QString kCharacterTypeVariable = QStringLiteral("LC_CTYPE");
// Present wherever the C library is glibc.
const QString kUtf8Locale = QStringLiteral("C.UTF-8");
const QString kUtf8 = QStringLiteral("utf8");

// A locale name is language_TERRITORY.charset@modifier.
bool namesUtf8(const QString &locale)
{
    return locale.section(QLatin1Char('.'), 1).section(QLatin1Char('@'), 0, 0).remove(QLatin1Char('-')).toLower() == kUtf8;
}

// The office turns the file names it is given into bytes in its locale's
// character set: without a locale (an empty environment) or in one without
// UTF-8 (LC_ALL=C) it cannot write a name outside ASCII, such as the slide
// pictures'. Where LC_CTYPE decides, only the character set changes; an
// LC_ALL, which sets every part, is replaced whole.
void withUtf8FileNames(QProcessEnvironment &environment)
{
    const auto decisive = std::find_if(kCharacterSetVariables.begin(), kCharacterSetVariables.end(),
                                       [&](const QString &variable) { return !environment.value(variable).isEmpty(); });
    if (decisive != kCharacterSetVariables.end() && namesUtf8(environment.value(*decisive)))
        return;
    const bool overridesAll = decisive == kCharacterSetVariables.begin();
    environment.insert(overridesAll ? *decisive : kCharacterTypeVariable, kUtf8Locale);
}

std::vector<char *> pointersTo(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool readFully(int descriptor, void *buffer, std::size_t size)
{
    ssize_t got = 0;
    do {
        got = ::read(descriptor, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(size);
}

// The program's own limit, lowered to the office's: a limit set lower
// already (a user's ulimit) stays, and a hard limit can only be lowered.
rlimit officeDataLimit(std::int64_t limit)
{
    rlimit bound{};
    ::getrlimit(RLIMIT_DATA, &bound);
    const auto wanted = static_cast<rlim_t>(limit);
    bound.rlim_cur = std::min(bound.rlim_cur, wanted);
    bound.rlim_max = std::min(bound.rlim_max, wanted);
    return bound;
}

// In the child, between fork and exec.
[[noreturn]] void runOffice(pid_t parent, mode_t officeUmask, const rlimit &dataLimit, int nullDevice, int report,
                            char *const argv[], char *const envp[])
{
    // Its own process group, so that a Ctrl+C meant for the program does
    // not end the office under a running conversion.
    ::setpgid(0, 0);
    ::umask(officeUmask);
    ::setrlimit(RLIMIT_DATA, &dataLimit);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(kOrphanExitCode);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::dup2(nullDevice, stream);
    ::execve(argv[0], argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(kExecFailedExitCode);
}

// The signals of a crash; no thread blocks them in its ordinary work, as
// one of them then would end the process at once, but for the moment it
// starts a thread or a process.
constexpr std::array kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
const QByteArray kBlockedSignalsField = QByteArrayLiteral("SigBlk:");
// Only a thread seen there asleep on this many looks in a row, without
// using the processor in between, is stuck.
constexpr int kStuckSightings = 3;
// The state, utime and stime in /proc/PID/task/TID/stat, counted from the
// state; the state of a thread asleep until woken.
constexpr qsizetype kStateField = 0;
constexpr qsizetype kUserTimeField = 11;
constexpr qsizetype kSystemTimeField = 12;
const QByteArray kAsleep = QByteArrayLiteral("S");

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

// The figures of /proc/PID/status that the peak of a process's data is
// reckoned from.
const QByteArray kPeakSizeField = QByteArrayLiteral("VmPeak");
const QByteArray kSizeField = QByteArrayLiteral("VmSize");
const QByteArray kDataField = QByteArrayLiteral("VmData");
// Near the bound: within this share of it.
constexpr std::int64_t kNearLimitShare = 8;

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

namespace {

// A thread seen with every crash signal blocked: which one, and the
// processor time it has used, in clock ticks.
struct CrashSighting {
    qint64 thread;
    quint64 ticks;
    bool operator==(const CrashSighting &) const = default;
};

// None when the thread has gone or is not asleep: a thread that starts a
// thread or a process blocks every signal meanwhile, and on a loaded machine
// it may wait for a processor (runnable) or for its vfork child (in the
// kernel) for seconds; a handler stuck on a lock sleeps.
std::optional<CrashSighting> sightingOf(qint64 pid, qint64 thread)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fields after the command's closing parenthesis, from the state on.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() <= kSystemTimeField || fields[kStateField] != kAsleep)
        return std::nullopt;
    return CrashSighting{thread, fields[kUserTimeField].toULongLong() + fields[kSystemTimeField].toULongLong()};
}

} // namespace

std::function<bool()> stuckInCrashHandler(qint64 pid)
{
    return [pid, previous = std::optional<CrashSighting>(), sightings = 0]() mutable {
        std::optional<CrashSighting> now;
        if (const std::optional<qint64> thread = threadInCrashHandler(pid))
            now = sightingOf(pid, *thread);
        sightings = !now ? 0 : now == previous ? sightings + 1 : 1;
        previous = now;
        return sightings >= kStuckSightings;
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

OfficeProcess::OfficeProcess(const OfficeSettings &settings) : settings_(settings)
{
    start();
}

OfficeProcess::~OfficeProcess()
{
    kill();
    closeExitWatch();
}

// soffice.bin itself rather than the soffice script: the script's launcher
// would stand between us and the office, so that neither the kernel's death
// signal nor our own kill would reach the office. Everything the child needs
// is made before the fork: after it, only calls safe in a forked copy of a
// threaded program run there.
void OfficeProcess::start()
{
    closeExitWatch();
    const QByteArray program = QFile::encodeName(settings_.officeProgram);
    std::vector<QByteArray> arguments{program};
    for (const QString &argument : officeArguments(settings_))
        arguments.push_back(argument.toLocal8Bit());
    QProcessEnvironment variables = officeEnvironment(settings_);
    withUtf8FileNames(variables);
    std::vector<QByteArray> environment;
    for (const QString &variable : variables.toStringList())
        environment.push_back(variable.toLocal8Bit());
    std::vector<char *> argv = pointersTo(arguments);
    std::vector<char *> envp = pointersTo(environment);

    const FileDescriptor nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
    // Carries the exec's error back; closed by a successful exec.
    int report[2];
    if (!nullDevice.valid() || ::pipe2(report, O_CLOEXEC) != 0)
        throw AppError(formatMessage(messages::OfficeStartFailed, {settings_.officeProgram, SystemErrorText(errno)}));
    const FileDescriptor reader(report[0]);
    FileDescriptor writer(report[1]);

    const mode_t officeUmask = CurrentUmask() | kNoWriteForOthers;
    const rlimit dataLimit = officeDataLimit(settings_.dataLimit);
    dataLimit_ = static_cast<std::int64_t>(dataLimit.rlim_cur);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        runOffice(parent, officeUmask, dataLimit, nullDevice.get(), writer.get(), argv.data(), envp.data());
    const int forkError = errno;
    writer = FileDescriptor();
    if (child < 0)
        throw AppError(formatMessage(messages::OfficeStartFailed, {settings_.officeProgram, SystemErrorText(forkError)}));
    int execError = 0;
    if (readFully(reader.get(), &execError, sizeof execError)) {
        ::waitpid(child, nullptr, 0);
        throw AppError(formatMessage(messages::OfficeStartFailed, {settings_.officeProgram, SystemErrorText(execError)}));
    }
    exitWatch_ = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (exitWatch_ < 0) {
        const int watchError = errno;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        throw AppError(formatMessage(messages::OfficeStartFailed, {settings_.officeProgram, SystemErrorText(watchError)}));
    }
    // Made once a start: every call's bound holds it.
    killHandle_ = std::make_shared<const FileDescriptor>(::fcntl(exitWatch_, F_DUPFD_CLOEXEC, 0));
    pid_ = child;
}

bool OfficeProcess::isRunning()
{
    return !waitForExit(0ms);
}

bool OfficeProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (exitWatch_ < 0)
        return true;
    pollfd ended{exitWatch_, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    ::waitpid(static_cast<pid_t>(pid_), &status_, 0);
    closeExitWatch();
    return true;
}

bool OfficeProcess::endedAskingForRestart() const
{
    return exitWatch_ < 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == kRestartExitCode;
}

int OfficeProcess::exitCode() const
{
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::optional<int> OfficeProcess::endSignal() const
{
    if (exitWatch_ >= 0 || !WIFSIGNALED(status_))
        return std::nullopt;
    return WTERMSIG(status_);
}

bool OfficeProcess::cameNearDataLimit() const
{
    if (exitWatch_ < 0)
        return false;
    const QHash<QByteArray, std::int64_t> sizes = KernelSizes(QStringLiteral("/proc/%1/status").arg(pid_));
    if (!sizes.contains(kPeakSizeField) || !sizes.contains(kSizeField) || !sizes.contains(kDataField))
        return false;
    // The kernel keeps the peak of the whole address space only; the part
    // that is not data (the program, its libraries, mapped files) stays
    // about as it is, so the peak of the data is the rest.
    const std::int64_t peakData = sizes[kPeakSizeField] - (sizes[kSizeField] - sizes[kDataField]);
    return peakData >= dataLimit_ - dataLimit_ / kNearLimitShare;
}

void OfficeProcess::restart()
{
    start();
}

namespace {

void killThrough(int processHandle)
{
    ::syscall(SYS_pidfd_send_signal, processHandle, SIGKILL, nullptr, 0);
}

} // namespace

void OfficeProcess::kill()
{
    if (exitWatch_ < 0)
        return;
    killThrough(exitWatch_);
    waitForExit(kKillWait);
}

std::function<void()> OfficeProcess::killer() const
{
    return [handle = killHandle_] {
        if (handle && handle->valid())
            killThrough(handle->get());
    };
}

void OfficeProcess::closeExitWatch()
{
    killHandle_.reset();
    if (exitWatch_ >= 0)
        ::close(std::exchange(exitWatch_, -1));
}

} // namespace velloran::office::detail
