/*
 * Runs a remedy when a piece of code outlasts its time limit. A CallWatch registers a deadline
 * with one process-wide thread and withdraws it on destruction. Withdrawal or expiry, whichever
 * comes first, removes the entry under the mutex, so a remedy runs at most once.
 */
#include "platform/office/OfficeWatchdog.h"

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

struct Watched {
    Clock::time_point deadline;
    std::function<void()> remedy;
    // Shared with the CallWatch, so the flag stays valid whichever side lets go first.
    std::shared_ptr<std::atomic_bool> expired;
};

// One thread for all watches, started with the first; it sleeps until the
// earliest deadline, so a call that ends in time costs a lock and a notify.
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

    // Erasing an id that already expired does nothing. This does not wait for a remedy already
    // running, so a remedy must own whatever it uses.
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
        // Joined outside the lock, since run() needs the mutex to leave its loop; watches still
        // pending are dropped without their remedies.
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
                [](const auto &a, const auto &b) { return a.second.deadline < b.second.deadline; });
            if (Clock::now() < earliest->second.deadline) {
                wake_.wait_until(lock, earliest->second.deadline);
                // Choose again after each wake: an earlier deadline may have been added, this
                // entry withdrawn, or the wake spurious.
                continue;
            }
            Watched expired = std::move(earliest->second);
            watched_.erase(earliest);
            // Set before the remedy, so a call that the remedy makes fail already finds expired()
            // true.
            expired.expired->store(true);
            // The remedy talks to the office runtime; a new watch must not
            // wait for it.
            lock.unlock();
            expired.remedy();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, Watched> watched_;
    std::uint64_t nextId_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

CallWatch::CallWatch(std::chrono::milliseconds limit, std::function<void()> remedy, QString descriptionTemplate)
    : limit_(limit), expired_(std::make_shared<std::atomic_bool>(false)), descriptionTemplate_(std::move(descriptionTemplate))
{
    id_ = Watchdog::instance().watch({Clock::now() + limit, std::move(remedy), expired_});
}

CallWatch::~CallWatch()
{
    Watchdog::instance().unwatch(id_);
}

QString CallWatch::description() const
{
    // Rounded up to whole seconds: a limit of 1500 ms gives 1.5 and is shown as 2.
    const double seconds = std::chrono::duration<double>(limit_).count();
    return formatMessage(descriptionTemplate_, QString::number(std::ceil(seconds)));
}

} // namespace velloran::office::detail
