#pragma once

// Where a conversion's time goes. The job and the driver mark the start of
// each phase; a phase lasts until the next mark or the job's end. Only the
// benchmark listens; without an observer a mark is one test of a pointer.

namespace velloran {

enum class JobPhase {
    Connect, // reaching the office, starting it when none runs
    Open,    // opening the source deck
    Export,  // writing the slide images
    Stamp,   // stamping one slide image
    Build,   // the new presentation, its slides and their pictures
    Save,    // writing the picture deck
    CleanUp, // closing the decks, emptying and removing the work folder
};

using JobPhaseObserver = void (*)(JobPhase phase);

namespace detail {
inline JobPhaseObserver jobPhaseObserver = nullptr;
} // namespace detail

// The one observer; null for none.
inline void SetJobPhaseObserver(JobPhaseObserver observer)
{
    detail::jobPhaseObserver = observer;
}

inline void MarkJobPhase(JobPhase phase)
{
    if (detail::jobPhaseObserver)
        detail::jobPhaseObserver(phase);
}

} // namespace velloran
