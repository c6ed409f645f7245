#include "platform/office/calls/OfficeSessionState.h"

#include "platform/office/calls/OfficeMessages.h"

#include <algorithm>

namespace velloran::office::detail {

namespace {

// Holds a value that is never destroyed.
template <typename T>
union NoDestructor {
    NoDestructor() : value() {}
    ~NoDestructor() {}
    T value;
};

} // namespace

// At exit the office runtime's own statics may be gone before ours, and
// releasing office objects then would crash: this is never destroyed.
ProcessState &processState()
{
    static NoDestructor<ProcessState> state;
    return state.value;
}

void publishState(SessionState &state)
{
    state.status.publish(state.pending.has_value(),
                         state.startedOffice ? std::optional(state.startedOffice->processId()) : std::nullopt);
}

bool startedOfficeEnded(SessionState &state)
{
    return state.startedOffice && !state.startedOffice->isRunning();
}

bool connectionAlive(SessionState &state)
{
    return state.connection && !state.connection->lost->load() && !startedOfficeEnded(state);
}

void dropConnection(SessionState &state)
{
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
    std::erase_if(state.bridges, [](const KnownBridge &known) { return !known.bridge.get().is(); });
    state.bridges.push_back({bridge, lost});
}

namespace {

// Cuts the connection, which makes the blocked call fail at once; an office
// of ours is ended first, so that a hung one never lingers. The connection
// counts as lost before the call fails, so the next call makes a new one.
std::function<void()> abandonOffice(const Connection *connection, std::function<void()> killOffice)
{
    const css::uno::Reference<css::lang::XComponent> bridge = connection ? connection->bridge : nullptr;
    const std::shared_ptr<std::atomic_bool> lost = connection ? connection->lost : nullptr;
    return [bridge, lost, killOffice = std::move(killOffice)] {
        if (lost)
            lost->store(true);
        if (killOffice)
            killOffice();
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
CallWatch watchCall(const Connection *connection, OfficeProcess *ownOffice, std::chrono::milliseconds limit)
{
    if (!ownOffice)
        return CallWatch(limit, abandonOffice(connection, nullptr), messages::OfficeHungLeft);
    CallFault crash{stuckInCrashHandler(ownOffice->processId()), messages::OfficeCrashedEnded};
    return CallWatch(limit, abandonOffice(connection, ownOffice->killer()), messages::OfficeHungEnded, std::move(crash));
}

} // namespace velloran::office::detail
