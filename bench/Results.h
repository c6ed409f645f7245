#pragma once

// What one benchmark run gathers, and the medians the report shows.

#include "bench/PhaseClock.h"

#include <vector>

namespace velloran::bench {

// The runs of one kind on one deck.
struct RunSet {
    std::vector<PhaseTimes> runs;
    double ownPeakMiB = 0;    // highest over the runs
    double officePeakMiB = 0; // highest over the runs

    void add(const PhaseTimes &times, double ownPeak, double officePeak);
    double medianTotalMs() const;
    double medianMs(JobPhase phase) const;
};

struct DeckResults {
    // The median of warm over floor, run by run: each warm run and the floor
    // run right after it share the machine's load.
    double warmOverFloor() const;
    // What starting the office adds to this deck's work, the office's own
    // first-time loading included: cold floor less floor.
    double officeStartMs() const;

    int slides = 0;
    RunSet floor;
    RunSet warm;
    RunSet window;    // warm, with the main window and the progress window
    RunSet coldFloor; // the floor on an office started for it, start-up included
    RunSet cold;
};

struct BenchResults {
    int runs = 0;
    int coldRuns = 0;
    std::vector<double> officeStartupMs; // from starting the office to its desktop's answer
    std::vector<double> stampMs;         // one slide picture stamped, each time
    std::vector<DeckResults> decks;

    double medianStartupMs() const;
};

double median(std::vector<double> values);

} // namespace velloran::bench
