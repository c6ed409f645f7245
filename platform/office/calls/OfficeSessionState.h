#pragma once

// What a session keeps between calls, the
// connection to its office and the office it started, for the one thread
// that talks to that office; and the bound on a call over that connection.

#include "platform/office/OfficeConnection.h"
#include "platform/office/connection/OfficeProcess.h"
#include "platform/office/connection/OfficeWatchdog.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/weakref.hxx>

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velloran::office::detail {

// How long an office of ours has, once asked to quit or while it still
// starts at the program's end, before it is killed.
inline constexpr std::chrono::seconds kShutdownWait{10};
// How long an office of ours whose connection went has to be seen ending,
// so that the failure can say what ended it.
inline constexpr std::chrono::seconds kLostOfficeEndWait{2};

struct Connection {
    css::uno::Reference<css::lang::XComponent> bridge;
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::frame::XDesktop2> desktop;
    std::shared_ptr<std::atomic_bool> lost;
};

// Held weakly: a bridge lives as long as its connection or an object
// reached over it, and no longer for being known here.
struct KnownBridge {
    css::uno::WeakReference<css::uno::XInterface> bridge;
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

// What every session of this process shares: the office runtime in this
// process, and the bridges that still live, so that their failures are
// known for what they are, on whichever thread they surface.
struct ProcessState {
    std::mutex bootstrapGuard;
    css::uno::Reference<css::uno::XComponentContext> localContext;
    std::mutex bridgesGuard;
    std::vector<KnownBridge> bridges;
};

ProcessState &processState();

// Everything the layer keeps between calls for one office, owned by its
// session. Only the thread that talks to that office touches it, but for
// the two atomics that any thread may read.
struct SessionState {
    explicit SessionState(const OfficeSettings &officeSettings) : settings(officeSettings) {}

    OfficeSettings settings;
    std::optional<Connection> connection;
    std::optional<PendingConnection> pending;
    // The failure of a connection made in the background, kept for the next
    // caller that needs the office.
    std::exception_ptr backgroundFailure;
    // The one office this session started: from its start, while it is being
    // connected to, until it ends.
    std::unique_ptr<OfficeProcess> startedOffice;
    // Moves a connection made ahead of need on from the thread's event loop;
    // made on that thread when first needed, so that its timers run there.
    std::unique_ptr<QObject> timerContext;
    std::function<void(const char *operation)> beforeCallHook;
    // What other threads may ask, published by publishState.
    SessionStatus status;
};

// Makes the state that other threads may ask about match the session's.
void publishState(SessionState &state);

bool startedOfficeEnded(SessionState &state);
bool connectionAlive(SessionState &state);
void dropConnection(SessionState &state);
void rememberBridge(const css::uno::Reference<css::uno::XInterface> &bridge, const std::shared_ptr<std::atomic_bool> &lost);

// A bound of limit on a call over connection: past it the connection is cut,
// and ownOffice, if given, is killed.
CallWatch watchCall(const Connection *connection, OfficeProcess *ownOffice, std::chrono::milliseconds limit);

} // namespace velloran::office::detail
