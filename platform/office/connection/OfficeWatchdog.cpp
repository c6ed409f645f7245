#include "platform/office/connection/OfficeWatchdog.h"

#include "platform/core/AppError.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace velloran::office::detail {

namespace {

using Clock = std::chrono::steady_clock;
using End = CallWatch::End;

// How often a running call is looked at for its fault; a sign that must be
// seen twice ends the call within two of these.
constexpr std::chrono::milliseconds kFaultCheckInterval{500};

struct Watched {
    Clock::time_point deadline;
    std::function<void()> remedy;
    std::shared_ptr<std::atomic<End>> end;
    std::function<bool()> faultHappened; // empty when there is none to look for
    Clock::time_point nextFaultCheck;

    // When the watchdog has next to look at this call.
    Clock::time_point due() const { return faultHappened ? std::min(deadline, nextFaultCheck) : deadline; }
};

// One thread for all watches, started with the first; it sleeps until the
// earliest deadline or fault check, so a call that ends in time costs a lock
// and a notify.
class Watchdog {
public:
    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    std::uint64_t watch(Watched watched)
    {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        const std::uint64_t id = nextId_++;
        watched_.emplace(id, std::move(watched));
        wake_.notify_one();
        return id;
    }

    void unwatch(std::uint64_t id)
    {
        const std::lock_guard lock(mutex_);
        watched_.erase(id);
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_one();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    Watchdog() = default;

    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (watched_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto earliest = std::min_element(watched_.begin(), watched_.end(),
                [](const auto &a, const auto &b) { return a.second.due() < b.second.due(); });
            const Clock::time_point now = Clock::now();
            if (now < earliest->second.due()) {
                wake_.wait_until(lock, earliest->second.due());
                continue;
            }
            if (now >= earliest->second.deadline) {
                end(lock, earliest, End::LimitPassed);
                continue;
            }
            // Run in place: the check is quick, and may keep what it saw
            // between its runs.
            earliest->second.nextFaultCheck = now + kFaultCheckInterval;
            if (earliest->second.faultHappened())
                end(lock, earliest, End::Faulted);
        }
    }

    void end(std::unique_lock<std::mutex> &lock, std::map<std::uint64_t, Watched>::iterator watchedCall, End how)
    {
        Watched ended = std::move(watchedCall->second);
        watched_.erase(watchedCall);
        ended.end->store(how);
        // The remedy talks to the office runtime; a new watch must not
        // wait for it.
        lock.unlock();
        ended.remedy();
        lock.lock();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, Watched> watched_;
    std::uint64_t nextId_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

CallWatch::CallWatch(std::chrono::milliseconds limit, std::function<void()> remedy, QString descriptionTemplate,
                     std::optional<CallFault> fault)
    : limit_(limit), end_(std::make_shared<std::atomic<End>>(End::InTime)), descriptionTemplate_(std::move(descriptionTemplate))
{
    const Clock::time_point now = Clock::now();
    Watched watched{now + limit, std::move(remedy), end_, {}, now + kFaultCheckInterval};
    if (fault) {
        watched.faultHappened = std::move(fault->happened);
        faultDescription_ = std::move(fault->description);
    }
    id_ = Watchdog::instance().watch(std::move(watched));
}

CallWatch::~CallWatch()
{
    Watchdog::instance().unwatch(id_);
}

QString CallWatch::description() const
{
    if (faulted())
        return faultDescription_;
    const double seconds = std::chrono::duration<double>(limit_).count();
    return formatMessage(descriptionTemplate_, QString::number(std::ceil(seconds)));
}

} // namespace velloran::office::detail
