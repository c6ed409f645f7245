#pragma once

// A bound on how long one call into the office
// may block. Office calls are synchronous and have no timeout of their own;
// an office that loops or is stopped would hold the caller for ever. When a
// call outlives its limit, the watchdog's thread runs the remedy given for it
// (cutting the connection, ending an office of ours), which makes the blocked
// call fail at once. A call can also be given up before its limit, on a
// sign that it will never end (an office stuck in its crash handler).

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velloran::office::detail {

// A sign, looked for now and then while a call runs, that the call will
// never end; description says what happened, for the message of the call.
struct CallFault {
    std::function<bool()> happened; // called on the watchdog's thread only
    QString description;
};

class CallWatch {
public:
    // Watches the calling code until destroyed; remedy runs on the
    // watchdog's thread if the limit passes first, or as soon as the fault
    // is seen. descriptionTemplate says, for the message of the call that
    // then fails, what happened; its "%s" takes the limit in seconds.
    CallWatch(std::chrono::milliseconds limit, std::function<void()> remedy, QString descriptionTemplate,
              std::optional<CallFault> fault = std::nullopt);
    ~CallWatch();
    CallWatch(const CallWatch &) = delete;
    CallWatch &operator=(const CallWatch &) = delete;

    enum class End { InTime, LimitPassed, Faulted };

    // Whether the limit passed or the fault was seen, and the remedy ran.
    bool expired() const { return end_->load() != End::InTime; }
    // Whether it was the fault that ended the call.
    bool faulted() const { return end_->load() == End::Faulted; }
    // Formed only when asked: most calls end in time.
    QString description() const;

private:
    std::uint64_t id_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<std::atomic<End>> end_;
    QString descriptionTemplate_;
    QString faultDescription_;
};

} // namespace velloran::office::detail
