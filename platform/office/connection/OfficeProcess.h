#pragma once

// The office process that this program starts: headless, on the program's
// pipe, with the program's own profile. It never outlives the program: the
// kernel kills it when the thread that started it ends, and its owner ends
// it otherwise. No Qt object stands for it, so that any thread may watch,
// wait for and end it.

#include "platform/core/FileDescriptor.h"
#include "platform/office/OfficeConnection.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velloran::office::detail {

// How the office is started: headless, on the settings' pipe and profile.
QStringList officeArguments(const OfficeSettings &settings);

// A thread of the process that runs a handler of a crash with every signal
// blocked, as the office's crash handler does; none when there is none, or
// no such process.
std::optional<qint64> threadInCrashHandler(qint64 pid);
// Whether the process is stuck in its crash handler: the same thread seen
// there asleep on three calls in a row, without using the processor between
// them.
// The office's handler allocates memory, and
// after a crash on a corrupt heap it waits for ever for the allocator's
// lock that the crashed code holds; a handler that runs its course ends the
// process within a moment.
std::function<bool()> stuckInCrashHandler(qint64 pid);

class OfficeProcess {
public:
    // Starts the office; AppError when it cannot be started.
    explicit OfficeProcess(const OfficeSettings &settings);
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess &) = delete;
    OfficeProcess &operator=(const OfficeProcess &) = delete;

    qint64 processId() const { return pid_; }
    // Notices an end that has happened meanwhile.
    bool isRunning();
    // True when the process has ended within timeout.
    bool waitForExit(std::chrono::milliseconds timeout);
    // The office ended asking to be started again, as it does once after
    // setting up a new profile.
    bool endedAskingForRestart() const;
    int exitCode() const;
    // The signal that ended the process, once ended; none for an exit.
    std::optional<int> endSignal() const;
    // The most data the office may take: the settings' bound, or the
    // program's own limit where that was lower already.
    std::int64_t dataLimit() const { return dataLimit_; }
    // Whether the office's data has come within an eighth of its bound at
    // some moment: a failure the office gives no reason for is then most
    // likely an allocation it was refused, which it does not always die of.
    bool cameNearDataLimit() const;
    void restart();
    void kill();
    // Kills this office from any thread, also after this object has gone:
    // through the process's own handle, so that a process given its id
    // since is never hit.
    std::function<void()> killer() const;

private:
    void start();
    void closeExitWatch();

    const OfficeSettings settings_;
    qint64 pid_ = 0;
    // Becomes readable when the process ends; -1 once it has been reaped.
    int exitWatch_ = -1;
    // A copy of exitWatch_ for killer(), which may outlive this object.
    std::shared_ptr<const FileDescriptor> killHandle_;
    int status_ = 0; // as waitpid reports it, once ended
    std::int64_t dataLimit_ = 0;
};

} // namespace velloran::office::detail
