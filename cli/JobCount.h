#pragma once

// How many pairs the command line converts at once: each needs a core to
// render on and the memory of an office of its own.

namespace velloran::cli {

// One job per core, lowered so that the offices fit in the memory available
// (when known); at least one.
int DefaultJobs();

} // namespace velloran::cli
