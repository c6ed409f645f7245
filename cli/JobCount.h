#pragma once

// How many pairs the command line converts at once: each needs a core to
// render on and the memory of an office of its own.

#include <cstdint>

namespace velloran::cli {

// What one office needs while it converts a heavy deck: its peak resident
// size, measured with the benchmark's heavy decks, with a margin.
inline constexpr std::int64_t kOfficeMemoryNeed = 512LL * 1024 * 1024;

// One job per core, lowered so that the offices fit in the memory available
// (when known); at least one.
int DefaultJobs();

} // namespace velloran::cli
