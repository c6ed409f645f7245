#pragma once

#include "platform/core/EndSignals.h"

namespace velloran {
class JobProgress;
}

namespace velloran::cli {

// Turns Ctrl-C (SIGINT) and SIGTERM into a stop of the running job and of
// every job after it, confirmed without asking: the job sees it at its next
// step. A second Ctrl-C ends the program at once.
class InterruptStop {
public:
    explicit InterruptStop(JobProgress &progress);

    // From any thread.
    static bool interrupted() { return EndSignals::arrived(); }

private:
    EndSignals signals_;
};

} // namespace velloran::cli
