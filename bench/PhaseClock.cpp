/*
 * Splits a run's wall time among its phases with a steady clock; ConversionClock feeds it from a
 * JobProgress by an observer that it removes before it dies.
 */
#include "bench/PhaseClock.h"

#include "convert/Progress.h"

namespace velloran::bench {

namespace {

using Millis = std::chrono::duration<double, std::milli>;

} // namespace

PhaseClock::PhaseClock() : start_(Clock::now()), last_(start_) {}

// Needs a running phase. It adds instead of assigning, so a phase marked twice keeps both
// stretches.
void PhaseClock::closeRunning(Clock::time_point now)
{
    const double elapsed = Millis(now - last_).count();
    times_[*running_] += elapsed;
    last_ = now;
}

void PhaseClock::mark(JobPhase phase)
{
    const Clock::time_point now = Clock::now();
    // With Open marked at 20 ms, Export at 50 and the finish at 90, Open gets 50 (the first 20
    // included) and Export 40, which sum to the total.
    if (!running_)
        running_ = phase;
    closeRunning(now);
    running_ = phase;
}

PhaseTimes PhaseClock::finish()
{
    const Clock::time_point now = Clock::now();
    if (running_)
        closeRunning(now);
    times_.totalMs = Millis(now - start_).count();
    return times_;
}

ConversionClock::ConversionClock(JobProgress &progress) : progress_(progress)
{
    progress_.SetJobPhaseObserver([this](JobPhase phase) { clock_.mark(phase); });
}

ConversionClock::~ConversionClock()
{
    progress_.SetJobPhaseObserver({});
}

PhaseTimes ConversionClock::finish()
{
    return clock_.finish();
}

} // namespace velloran::bench
