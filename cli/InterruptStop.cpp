#include "cli/InterruptStop.h"

#include "convert/Progress.h"

#include <csignal>

namespace velloran::cli {

InterruptStop::InterruptStop() : signals_({SIGINT, SIGTERM}) {}

void InterruptStop::stops(JobProgress &progress)
{
    // The signal's own mark, so that the stop reaches the job at its very
    // next step, whatever the event loop is doing.
    progress.SetStopCondition(&EndSignals::arrived);
}

} // namespace velloran::cli
