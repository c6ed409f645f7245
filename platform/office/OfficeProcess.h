#pragma once

// The office process that this program starts: headless, on the program's
// pipe, with the program's own profile. It never outlives the program: the
// kernel kills it when the thread that started it ends, and its owner ends
// it otherwise. No Qt object stands for it, so that any thread may watch,
// wait for and end it.

#include "platform/office/OfficeConnection.h"

#include <QStringList>

#include <chrono>

namespace velloran::office::detail {

// How the office is started: headless, on the settings' pipe and profile.
QStringList officeArguments(const OfficeSettings &settings);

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
    void restart();
    void kill();

private:
    void start();
    void closeExitWatch();

    const OfficeSettings settings_;
    qint64 pid_ = 0;
    // Becomes readable when the process ends; -1 once it has been reaped.
    int exitWatch_ = -1;
    int status_ = 0; // as waitpid reports it, once ended
};

} // namespace velloran::office::detail
