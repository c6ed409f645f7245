#pragma once

// What one benchmark run gathers, and the medians the report shows.

#include "bench/PhaseClock.h"

#include <chrono>
#include <optional>
#include <vector>

namespace velloran::bench {

double median(std::vector<double> values);

// The deck the targets speak of.
inline constexpr int kTargetDeckSlides = 10;
// How long a person takes to name the files before pressing convert.
inline constexpr std::chrono::milliseconds kUserPause{3000};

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
    // The heavy and the ordinary deck have 16 slides, of which the conversion
    // takes 10.
    enum class Kind { Plain, Heavy, Ordinary };
    Kind kind = Kind::Plain;
    RunSet floor;
    RunSet warm;
    RunSet window;    // warm, with the main window and the progress window
    RunSet coldFloor; // the floor on an office started for it, start-up included
    RunSet cold;
};

// The 10-slide deck and the heavy deck from cold, as a user meets them, each
// time in ms.
struct ColdStartResults {
    std::vector<double> officeConvertToPdfMs; // the office's own soffice --convert-to pdf, on its own profile
    // The same on a profile that records the office's version as seen, as
    // one does after the office ran once with a window.
    std::vector<double> officeConvertToPdfSeenMs;
    std::vector<double> commandLineMs;        // velloran-convert with an office of its own
    // The heavy deck, the same two ways, on the profiles as above.
    std::vector<double> heavyOfficeConvertToPdfSeenMs;
    std::vector<double> heavyCommandLineMs;
    RunSet windowFirst; // the window's first conversion, pressed a while after the window shows
    // A warm conversion on the same office right after each first one, so
    // that the two meet the machine in the same state.
    RunSet warmBesideWindowFirst;
};

// The ordinary deck from cold, each time in ms.
struct OrdinaryColdResults {
    // The office's own soffice --convert-to pdf, on a profile that has its
    // version seen.
    std::vector<double> officeConvertToPdfSeenMs;
    std::vector<double> commandLineMs; // velloran-convert with an office of its own
};

// A batch of decks on the command line, one pair at a time and several at
// once, times in ms.
struct BatchResults {
    int decks = 0;
    int jobs = 0; // the jobs side by side: the command line's own choice, or as asked
    std::vector<double> oneJobMs;
    std::vector<double> manyJobsMs;
    // The processor time of each batch, the offices' included.
    std::vector<double> oneJobProcessorMs;
    std::vector<double> manyJobsProcessorMs;
    double oneJobOfficesPeakMiB = 0;   // highest over the runs
    double manyJobsOfficesPeakMiB = 0; // highest over the runs

    double speedUp() const { return median(oneJobMs) / median(manyJobsMs); }
    // The cores one job keeps busy: its processor time over its wall time.
    double oneJobCoresBusy() const;
    // The processor time of one job over that of several, the same work.
    double processorRatio() const;
    // The most cores jobs side by side could give: cores over what one job
    // keeps busy, times what the work costs more when shared.
    double speedUpLimit(int cores) const { return cores / oneJobCoresBusy() * processorRatio(); }
};

struct BenchResults {
    int runs = 0;
    int coldRuns = 0;
    std::vector<double> officeStartupMs; // from starting the office to its desktop's answer
    std::vector<double> stampMs;         // one slide picture stamped, each time
    std::vector<DeckResults> decks;
    std::optional<ColdStartResults> coldStart; // when the 10-slide deck was run
    BatchResults batch;
    OrdinaryColdResults ordinaryCold;
    BatchResults ordinaryBatch;
    int cores = 0; // the cores this process may run on

    double medianStartupMs() const;
};

} // namespace velloran::bench
