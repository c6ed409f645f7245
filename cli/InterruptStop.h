#pragma once

#include "platform/core/EndSignals.h"

namespace velloran::cli {

// Turns Ctrl-C (SIGINT) and SIGTERM into a stop of the running job and of
// every job after it, confirmed without asking. The stop is requested from
// the event loop, which the job runs after every slide and during its long
// office calls; a second Ctrl-C ends the program at once.
class InterruptStop {
public:
    InterruptStop();

    bool interrupted() const { return signals_.arrived(); }

private:
    EndSignals signals_;
};

} // namespace velloran::cli
