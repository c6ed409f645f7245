#include "bench/PhaseClock.h"

namespace velloran::bench {

namespace {

using Millis = std::chrono::duration<double, std::milli>;

// The clock that the product's marks go to; the marks carry no context.
PhaseClock *runningClock = nullptr;

void markRunningClock(JobPhase phase)
{
    runningClock->mark(phase);
}

} // namespace

PhaseClock::PhaseClock() : start_(Clock::now()), last_(start_) {}

void PhaseClock::closeRunning(Clock::time_point now)
{
    const double elapsed = Millis(now - last_).count();
    times_[*running_] += elapsed;
    last_ = now;
}

void PhaseClock::mark(JobPhase phase)
{
    const Clock::time_point now = Clock::now();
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

ConversionClock::ConversionClock()
{
    runningClock = &clock_;
    SetJobPhaseObserver(markRunningClock);
}

ConversionClock::~ConversionClock()
{
    SetJobPhaseObserver(nullptr);
    runningClock = nullptr;
}

PhaseTimes ConversionClock::finish()
{
    return clock_.finish();
}

} // namespace velloran::bench
