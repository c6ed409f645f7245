/*
 * Reduces the gathered runs to the medians, peaks and ratios that are reported. An empty list has
 * median 0, so a ratio of two empty lists is NaN.
 */
#include "bench/Results.h"

#include <algorithm>

namespace velloran::bench {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts its own copy, leaving the caller's runs in order. 4, 1, 3 gives 3; 4, 1, 3, 2 gives (2
    // + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void RunSet::add(const PhaseTimes &times, double ownPeak, double officePeak)
{
    runs.push_back(times);
    ownPeakMiB = std::max(ownPeakMiB, ownPeak);
    officePeakMiB = std::max(officePeakMiB, officePeak);
}

double RunSet::medianTotalMs() const
{
    std::vector<double> totals;
    for (const PhaseTimes &run : runs)
        totals.push_back(run.totalMs);
    return median(std::move(totals));
}

double RunSet::medianMs(JobPhase phase) const
{
    std::vector<double> phases;
    for (const PhaseTimes &run : runs)
        phases.push_back(run[phase]);
    return median(std::move(phases));
}

double DeckResults::warmOverFloor() const
{
    std::vector<double> ratios;
    // Pairs runs by index up to the shorter set, so both must be added in step. Warm 110 and 240
    // over floor 100 and 200 give 1.1 and 1.2, median 1.15.
    for (std::size_t i = 0; i < warm.runs.size() && i < floor.runs.size(); ++i)
        ratios.push_back(warm.runs[i].totalMs / floor.runs[i].totalMs);
    return median(std::move(ratios));
}

double DeckResults::officeStartMs() const
{
    return coldFloor.medianTotalMs() - floor.medianTotalMs();
}

double BatchResults::oneJobCoresBusy() const
{
    return median(oneJobProcessorMs) / median(oneJobMs);
}

double BatchResults::processorRatio() const
{
    return median(oneJobProcessorMs) / median(manyJobsProcessorMs);
}

double BenchResults::medianStartupMs() const
{
    return median(officeStartupMs);
}

} // namespace velloran::bench
