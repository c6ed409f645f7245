#include "platform/office/OfficeRuntime.h"

#include "platform/office/OfficeMessages.h"

#include <csignal>

namespace velloran::office::detail {

namespace {

// Holds a value that is never destroyed.
template <typename T>
union NoDestructor {
    NoDestructor() : value() {}
    ~NoDestructor() {}
    T value;
};

thread_local Runtime *boundRuntime = nullptr;

} // namespace

// At exit the office runtime's own statics may be gone before ours, and
// releasing office objects then would crash: neither of these is destroyed.
ProcessState &processState()
{
    static NoDestructor<ProcessState> state;
    return state.value;
}

Runtime &programRuntime()
{
    static NoDestructor<Runtime> state;
    return state.value;
}

Runtime &runtime()
{
    return boundRuntime ? *boundRuntime : programRuntime();
}

void bindRuntime(Runtime *runtime)
{
    boundRuntime = runtime;
}

void publishState()
{
    Runtime &state = runtime();
    state.connecting = state.pending.has_value();
    state.startedOfficeId = state.startedOffice ? state.startedOffice->processId() : 0;
}

bool startedOfficeEnded()
{
    Runtime &state = runtime();
    return state.startedOffice && !state.startedOffice->isRunning();
}

bool connectionAlive()
{
    const Runtime &state = runtime();
    return state.connection && !state.connection->lost->load() && !startedOfficeEnded();
}

void dropConnection()
{
    Runtime &state = runtime();
    if (!state.connection)
        return;
    try {
        state.connection->bridge->dispose();
    } catch (const css::uno::Exception &) {
        // A bridge that is already gone needs no closing.
    }
    state.connection.reset();
}

void rememberBridge(const css::uno::Reference<css::uno::XInterface> &bridge, const std::shared_ptr<std::atomic_bool> &lost)
{
    ProcessState &state = processState();
    const std::lock_guard lock(state.bridgesGuard);
    state.bridges.push_back({bridge, lost});
}

namespace {

// Cuts the connection, which makes the blocked call fail at once; an office
// of ours is ended first, so that a hung one never lingers. The connection
// counts as lost before the call fails, so the next call makes a new one.
std::function<void()> abandonOffice(const Connection *connection, std::optional<qint64> ownOffice)
{
    const css::uno::Reference<css::lang::XComponent> bridge = connection ? connection->bridge : nullptr;
    const std::shared_ptr<std::atomic_bool> lost = connection ? connection->lost : nullptr;
    return [bridge, lost, ownOffice] {
        if (lost)
            lost->store(true);
        if (ownOffice)
            ::kill(static_cast<pid_t>(*ownOffice), SIGKILL);
        if (!bridge.is())
            return;
        try {
            bridge->dispose();
        } catch (const css::uno::Exception &) {
            // Already gone.
        }
    };
}

} // namespace

// An office of ours that crashed and stuck in its crash handler would
// otherwise hold the call until its limit.
CallWatch watchCall(const Connection *connection, std::optional<qint64> ownOffice, std::chrono::milliseconds limit)
{
    std::optional<CallFault> crash;
    if (ownOffice)
        crash = CallFault{stuckInCrashHandler(*ownOffice), messages::OfficeCrashedEnded};
    return CallWatch(limit, abandonOffice(connection, ownOffice), ownOffice ? messages::OfficeHungEnded : messages::OfficeHungLeft,
                     std::move(crash));
}

} // namespace velloran::office::detail
