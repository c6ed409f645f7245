#pragma once

// Private to the office layer: what it keeps between calls, the connection
// to the office and the office it started, for the one thread that talks to
// the office; and the bound on a call over that connection.

#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeProcess.h"
#include "platform/office/OfficeWatchdog.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velloran::office::detail {

// How long an office of ours has, once asked to quit or while it still
// starts at the program's end, before it is killed.
inline constexpr std::chrono::seconds kShutdownWait{10};

struct Connection {
    css::uno::Reference<css::lang::XComponent> bridge;
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::frame::XDesktop2> desktop;
    std::shared_ptr<std::atomic_bool> lost;
};

struct KnownBridge {
    css::uno::Reference<css::uno::XInterface> bridge;
    std::shared_ptr<std::atomic_bool> lost;
};

// A connection being made. Reaching the pipe runs on a worker thread, one
// attempt at a time, so that the user-interface thread goes on meanwhile.
struct PendingConnection {
    explicit PendingConnection(const OfficeSettings &officeSettings) : settings(officeSettings) {}

    OfficeSettings settings;
    // Only a connection made ahead of need has the time to load the
    // presentation filters before a deck needs them.
    bool aheadOfNeed = false;
    std::future<std::optional<Connection>> attempt;
    std::chrono::steady_clock::time_point nextAttempt;
    QDeadlineTimer deadline; // runs from the start of our office
};

// What every connection of this process shares: the office runtime in this
// process, and every bridge made, so that their failures are known for what
// they are, on whichever thread they surface.
struct ProcessState {
    std::mutex bootstrapGuard;
    css::uno::Reference<css::uno::XComponentContext> localContext;
    std::mutex bridgesGuard;
    std::vector<KnownBridge> bridges;
};

ProcessState &processState();

// Everything the layer keeps between calls for one office: the program's
// own, or one an office thread has for itself. Only the thread that talks to
// that office touches it.
struct Runtime {
    // Unset: the program's office settings.
    std::optional<OfficeSettings> settings;
    std::optional<Connection> connection;
    std::optional<PendingConnection> pending;
    // The failure of a connection made in the background, kept for the next
    // caller that needs the office.
    std::exception_ptr backgroundFailure;
    // The one office this program started: from its start, while it is being
    // connected to, until it ends.
    std::unique_ptr<OfficeProcess> startedOffice;
    // What other threads may ask: whether a connection is being made, and
    // the process id of our office (0 for none). Published by publishState.
    std::atomic_bool connecting{false};
    std::atomic<qint64> startedOfficeId{0};
};

// The runtime of the office this thread talks to: the one bound to it, else
// the program's own.
Runtime &runtime();
// The program's own office's runtime, whichever thread asks.
Runtime &programRuntime();
// Makes this thread talk to the office of runtime from now on; nullptr goes
// back to the program's own.
void bindRuntime(Runtime *runtime);
// Makes the state that other threads may ask about match the runtime's.
void publishState();

bool startedOfficeEnded();
bool connectionAlive();
void dropConnection();
void rememberBridge(const css::uno::Reference<css::uno::XInterface> &bridge, const std::shared_ptr<std::atomic_bool> &lost);

// A bound of limit on a call over connection: past it the connection is cut,
// and ownOffice, if given, is killed.
CallWatch watchCall(const Connection *connection, std::optional<qint64> ownOffice, std::chrono::milliseconds limit);

} // namespace velloran::office::detail
