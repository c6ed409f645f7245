// An office that crashes can stick in its crash handler: the handler
// allocates memory, and after a crash on a corrupt heap it waits for ever
// for the allocator's lock that the crashed code holds. A call into such an
// office of ours ends as soon as that is seen, not at the call's limit.
// The office cannot be made to crash so on demand: a child process stands in
// for it, stuck in a crash handler of the same kind.

#include "OfficeTestSupport.h"

#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/connection/OfficeProcess.h"
#include "platform/office/connection/OfficeWatchdog.h"

#include <QDeadlineTimer>

#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace velloran::office::test {
namespace {

// Far beyond the few checks that find a stuck handler.
constexpr std::chrono::minutes kLongLimit{2};
// Far beyond the moment a process takes to fall asleep.
constexpr std::chrono::seconds kSettleWait{30};

int childReportFd = -1;

// Runs, like the office's, with every signal blocked; it tells the test that
// it runs, then never returns.
void stuckCrashHandler(int)
{
    const char running = 1;
    if (::write(childReportFd, &running, 1) == 1) {
        for (;;)
            ::pause();
    }
    ::_exit(EXIT_FAILURE);
}

// A child process that either crashes into a stuck handler or waits as an
// idle office does; killed when the object goes.
class StandInOffice {
public:
    enum class State { Idle, StuckInCrashHandler };

    explicit StandInOffice(State state)
    {
        std::array<int, 2> report{};
        if (::pipe(report.data()) != 0)
            return;
        struct sigaction crash {};
        crash.sa_handler = stuckCrashHandler;
        sigfillset(&crash.sa_mask);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only what is safe between a fork and an exec in a program with
            // threads.
            childReportFd = report[1];
            if (state == State::StuckInCrashHandler) {
                ::sigaction(SIGABRT, &crash, nullptr);
                ::raise(SIGABRT);
            }
            const char ready = 1;
            if (::write(report[1], &ready, 1) == 1) {
                for (;;)
                    ::pause();
            }
            ::_exit(EXIT_FAILURE);
        }
        ::close(report[1]);
        reportFd_ = report[0];
    }
    ~StandInOffice()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitUntilEnded();
        }
        if (reportFd_ >= 0)
            ::close(reportFd_);
    }
    StandInOffice(const StandInOffice &) = delete;
    StandInOffice &operator=(const StandInOffice &) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the child is in the state asked for.
    bool waitUntilReady() const
    {
        char byte = 0;
        return pid_ > 0 && ::read(reportFd_, &byte, 1) == 1;
    }
    // Waits until the child has ended and reaps it.
    void waitUntilEnded()
    {
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = -1;
    int reportFd_ = -1;
};

TEST(CrashedOfficeTest, AProcessStuckInItsCrashHandlerIsSeen)
{
    StandInOffice office(StandInOffice::State::StuckInCrashHandler);
    ASSERT_TRUE(office.waitUntilReady());
    EXPECT_EQ(detail::threadInCrashHandler(office.pid()), office.pid());
    // Seen asleep there three times in a row, idle, before it counts as
    // stuck; the first looks may find it still on its way into its wait.
    const std::function<bool()> stuck = detail::stuckInCrashHandler(office.pid());
    const QDeadlineTimer deadline(kSettleWait);
    int looks = 1;
    for (; !stuck() && !deadline.hasExpired(); ++looks) {
    }
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_GE(looks, 3);
}

TEST(CrashedOfficeTest, AnIdleOrStoppedProcessIsNotTakenForCrashed)
{
    StandInOffice office(StandInOffice::State::Idle);
    ASSERT_TRUE(office.waitUntilReady());
    EXPECT_FALSE(detail::threadInCrashHandler(office.pid()));
    ::kill(office.pid(), SIGSTOP);
    int status = 0;
    ASSERT_EQ(::waitpid(office.pid(), &status, WUNTRACED), office.pid());
    EXPECT_FALSE(detail::threadInCrashHandler(office.pid()));
}

// Every call of the other tests looks at the real office this way too.
TEST(CrashedOfficeTest, TheRealOfficeIsNotTakenForCrashed)
{
    OfficeApplicationServer server{suiteSession()};
    server.Connect();
    const std::optional<qint64> pid = suiteSession().status().startedProcessId();
    ASSERT_TRUE(pid);
    EXPECT_FALSE(detail::threadInCrashHandler(*pid));
}

TEST(CrashedOfficeTest, ACallOnAnOfficeStuckInItsCrashHandlerEndsLongBeforeItsLimit)
{
    StandInOffice office(StandInOffice::State::StuckInCrashHandler);
    ASSERT_TRUE(office.waitUntilReady());
    const pid_t pid = office.pid();
    const detail::CallWatch watch(kLongLimit, [pid] { ::kill(pid, SIGKILL); }, messages::OfficeHungEnded,
                                  detail::CallFault{detail::stuckInCrashHandler(pid), messages::OfficeCrashedEnded});
    // As the call waits for the office's answer, which the remedy cuts off.
    office.waitUntilEnded();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(watch.description(), messages::OfficeCrashedEnded);
}

} // namespace
} // namespace velloran::office::test
