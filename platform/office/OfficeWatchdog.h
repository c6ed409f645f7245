#pragma once

// Private to the office layer: a bound on how long one call into the office
// may block. Office calls are synchronous and have no timeout of their own;
// an office that loops or is stopped would hold the caller for ever. When a
// call outlives its limit, the watchdog's thread runs the remedy given for it
// (cutting the connection, ending an office of ours), which makes the blocked
// call fail at once.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace velloran::office::detail {

class CallWatch {
public:
    // Watches the calling code until destroyed; remedy runs on the
    // watchdog's thread if the limit passes first. descriptionTemplate says,
    // for the message of the call that then fails, what happened; its "%s"
    // takes the limit in seconds.
    CallWatch(std::chrono::milliseconds limit, std::function<void()> remedy, QString descriptionTemplate);
    ~CallWatch();
    CallWatch(const CallWatch &) = delete;
    CallWatch &operator=(const CallWatch &) = delete;

    // Whether the limit passed and the remedy ran.
    bool expired() const { return expired_->load(); }
    // Formed only when asked: most calls end in time.
    QString description() const;

private:
    std::uint64_t id_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<std::atomic_bool> expired_;
    QString descriptionTemplate_;
};

} // namespace velloran::office::detail
