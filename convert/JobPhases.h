#pragma once

// Where a conversion's time goes. The job and the driver mark the start of
// each phase on the job's progress; a phase lasts until the next mark or the
// job's end. Only the benchmark listens.

#include <functional>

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

// Called on the job's thread at each mark.
using JobPhaseObserver = std::function<void(JobPhase phase)>;

} // namespace velloran
