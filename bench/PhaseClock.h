#pragma once

// Times a run phase by phase: each mark ends the phase before it.

#include "convert/JobPhases.h"

#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace velloran {
class JobProgress;
}

namespace velloran::bench {

inline constexpr std::size_t kPhaseCount = static_cast<std::size_t>(JobPhase::CleanUp) + 1;

struct PhaseTimes {
    std::array<double, kPhaseCount> ms {}; // by JobPhase
    double totalMs = 0;

    double &operator[](JobPhase phase) { return ms[static_cast<std::size_t>(phase)]; }
    double operator[](JobPhase phase) const { return ms[static_cast<std::size_t>(phase)]; }
};

class PhaseClock {
public:
    using Clock = std::chrono::steady_clock;

    PhaseClock();
    // Ends the running phase; the time before the first mark counts to it.
    void mark(JobPhase phase);
    // Ends the running phase and the run.
    PhaseTimes finish();

private:
    void closeRunning(Clock::time_point now);

    Clock::time_point start_;
    Clock::time_point last_;
    std::optional<JobPhase> running_;
    PhaseTimes times_;
};

// Times whole conversions of the product through its phase marks: while it
// lives, every phase the progress's jobs mark goes to this clock.
class ConversionClock {
public:
    explicit ConversionClock(JobProgress &progress);
    ~ConversionClock();
    ConversionClock(const ConversionClock &) = delete;
    ConversionClock &operator=(const ConversionClock &) = delete;

    PhaseTimes finish();

private:
    JobProgress &progress_;
    PhaseClock clock_;
};

} // namespace velloran::bench
