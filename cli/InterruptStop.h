#pragma once

#include "platform/core/EndSignals.h"

namespace velloran {
class JobProgress;
}

namespace velloran::cli {

// Turns Ctrl-C (SIGINT) and SIGTERM into a stop of the running jobs and of
// every job after them, confirmed without asking: each job sees it at its
// next step. A second Ctrl-C ends the program at once.
class InterruptStop {
public:
    InterruptStop();

    // Makes the signals stop the jobs that progress shows.
    static void stops(JobProgress &progress);

    // From any thread.
    static bool interrupted() { return EndSignals::arrived(); }

private:
    EndSignals signals_;
};

} // namespace velloran::cli
