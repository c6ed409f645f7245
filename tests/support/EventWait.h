#pragma once

// How long a test waits for an event before it counts as never coming. It
// bounds the wait, never the time anything takes: long enough for an office
// to start on a loaded machine, and reached only when a test fails.

namespace velloran::test {

inline constexpr int kEventWaitMs = 120000;

} // namespace velloran::test
