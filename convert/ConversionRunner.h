#pragma once

// Runs a front end's conversion jobs on the office thread, one at a time, and
// tells the front end on its own thread how each ended. The front end only
// starts a job and shows its outcome; it never waits for one.

#include "convert/ConversionJob.h"
#include "platform/core/ThreadHandOff.h"

#include <QObject>

#include <exception>
#include <functional>

namespace velloran {

namespace office {
class OfficeSession;
class OfficeThread;
}

class ConversionRunner : public QObject {
    Q_OBJECT

public:
    explicit ConversionRunner(office::OfficeThread &officeThread, QObject *parent = nullptr);

    // Whether a job has started and not yet reported its end.
    bool isRunning() const { return running_; }

    // Runs job on the office thread, with that thread's session; finished
    // or failed follows on this object's thread once it has returned.
    void start(std::function<ConversionResult(office::OfficeSession &session)> job);

signals:
    void finished(const velloran::ConversionResult &result);
    // The error the job raised, to be shown by the application's handler.
    void failed(std::exception_ptr error);

private:
    void report(const std::function<void()> &emitOutcome);

    office::OfficeThread &officeThread_;
    bool running_ = false;
    // A child, so that it follows this object to its thread.
    HandOffReceiver reports_;
};

} // namespace velloran
