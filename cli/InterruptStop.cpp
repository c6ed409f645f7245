#include "cli/InterruptStop.h"

#include "convert/Progress.h"

#include <csignal>

namespace velloran::cli {

InterruptStop::InterruptStop() : signals_({SIGINT, SIGTERM})
{
    QObject::connect(&signals_, &EndSignals::received, [] { RequestStopForExit(); });
}

} // namespace velloran::cli
