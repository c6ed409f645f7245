#pragma once

// The batch of the command line: converts a request's pairs, up to its
// number of jobs at once, each job on an office and in a work folder of its
// own; the main thread prints what each pair came to, in the order they end,
// and runs the event loop that brings a Ctrl-C.

#include "cli/CommandLine.h"
#include "cli/InterruptStop.h"
#include "convert/ConversionJob.h"
#include "platform/core/ThreadHandOff.h"

#include <QObject>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velloran::cli {

class BatchConverter : public QObject {
public:
    BatchConverter(QString program, const ConvertRequest &request);
    // Ends the jobs' offices side by side, each within its bound.
    ~BatchConverter() override;
    BatchConverter(const BatchConverter &) = delete;
    BatchConverter &operator=(const BatchConverter &) = delete;

    // Starts the first pairs; the event loop ends with the program's exit
    // status once every pair is done, or a stop named the pairs left undone.
    void start();

private:
    class Worker;

    void addWorkers();
    void addWorker(std::optional<WorkFolderLock> lock);
    void startPair(Worker &worker);
    void pairFailed(Worker &worker, const std::exception_ptr &error);
    void pairEnded(Worker &worker, const std::optional<ConversionResult> &result);
    void finishOnceIdle();
    WorkFolderWait waitForWorkFolder(const QString &source);

    const QString program_;
    const ConvertRequest &request_;
    const InterruptStop interrupt_;
    // Hears from the jobs' threads that a job waits for a work folder, or
    // starts over on a new office.
    HandOffReceiver jobNotes_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // The next pair no job has taken yet.
    std::size_t next_ = 0;
    int status_ = kExitConverted;
};

} // namespace velloran::cli
