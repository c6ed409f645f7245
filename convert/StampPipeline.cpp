/*
 * One worker thread stamps the images in list order and reports each through its own promise;
 * waitFor collects the result from the future at the same index. That get() uses the future up, so
 * an index can be waited for once.
 */
#include "convert/StampPipeline.h"

#include <QFont>

#include <optional>

namespace velloran {

StampPipeline::StampPipeline(const QStringList &names)
    : fontSize_(StampFontSize::prepared()), stamped_(names.size())
{
    results_.reserve(stamped_.size());
    for (std::promise<void> &stamped : stamped_)
        results_.push_back(stamped.get_future());
    // The list is captured by copy, as the caller's may be gone while the thread runs.
    worker_ = std::jthread([this, names](const std::stop_token &stop) { stampAll(stop, names); });
}

void StampPipeline::waitFor(int index)
{
    results_.at(static_cast<std::size_t>(index)).get();
}

void StampPipeline::stampAll(const std::stop_token &stop, const QStringList &names)
{
    // Made inside the try below, so that a failure to get the font reaches waitFor too.
    std::optional<QFont> font;
    for (qsizetype i = 0; i < names.size() && !stop.stop_requested(); ++i) {
        std::promise<void> &stamped = stamped_[static_cast<std::size_t>(i)];
        try {
            if (!font)
                font = fontSize_.font();
            StampSlideImage(names[i], *font);
            stamped.set_value();
        } catch (...) {
            stamped.set_exception(std::current_exception());
            return;
        }
    }
}

} // namespace velloran
