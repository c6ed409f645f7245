#pragma once

// Stamps slide images on a thread of its own, in order, ahead of the code
// that waits for each. The office builds a slide in several times the time a
// stamp takes, so stamping the next picture meanwhile takes it off the
// conversion's path; only the first picture is waited for in full.

#include "convert/SlideImage.h"

#include <QStringList>

#include <future>
#include <thread>
#include <vector>

namespace velloran {

class StampPipeline {
public:
    // Starts stamping the named images, first to last, in the stamp font of
    // the size prepared last. Needs the program's QGuiApplication, as
    // StampSlideImage does.
    explicit StampPipeline(const QStringList &names);
    // Stamps nothing more than the image in hand, and waits for it.
    ~StampPipeline() = default;
    StampPipeline(const StampPipeline &) = delete;
    StampPipeline &operator=(const StampPipeline &) = delete;

    // Waits until the image at index (from 0) is stamped and raises the
    // error that stamping it met. Stamping stops at the first error.
    void waitFor(int index);

private:
    void stampAll(const std::stop_token &stop, const QStringList &names);

    const StampFontSize fontSize_;
    std::vector<std::promise<void>> stamped_;
    std::vector<std::future<void>> results_;
    // Last: the thread starts once everything it uses exists, and stops and
    // is joined before any of it goes.
    std::jthread worker_;
};

} // namespace velloran
