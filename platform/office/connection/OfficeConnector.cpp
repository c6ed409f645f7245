#include "platform/office/connection/OfficeConnector.h"

#include "platform/core/AppError.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/ScopeExit.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/connection/OfficeProfile.h"
#include "platform/office/connection/OfficeStartFailure.h"
#include "platform/office/calls/OfficeUno.h"
#include "platform/office/connection/OfficeWarmUp.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace velloran::office::detail {

using namespace std::chrono_literals;

namespace {

constexpr auto kPollInterval = 50ms;
// A failed try of the pipe costs microseconds: trying often lets the first
// conversion have the office soon after it answers.
constexpr auto kAttemptInterval = 10ms;
// The longest a wait for the connection sleeps before it looks at the
// attempt, the office and the start's deadline again.
constexpr auto kConnectStep = 20ms;
const char kOfficeContextName[] = "StarOffice.ComponentContext";
const char kBridgeProtocol[] = "urp";
const char kPipeConnection[] = "pipe,name=";
const char kConnectOperation[] = "Application.Connect";

// Learns, on the bridge's own thread, that the office has gone away.
class BridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeListener(std::shared_ptr<std::atomic_bool> lost) : lost_(std::move(lost)) {}
    void SAL_CALL disposing(const css::lang::EventObject &) override { lost_->store(true); }

private:
    std::shared_ptr<std::atomic_bool> lost_;
};

// The office listening on the pipe, or nothing when nobody listens there.
// Runs on a worker thread.
std::optional<Connection> connectToPipe(const OfficeSettings &settings)
{
    const css::uno::Reference<css::uno::XComponentContext> &local = processState().localContext;
    css::uno::Reference<css::connection::XConnection> link;
    try {
        link = css::connection::Connector::create(local)->connect(OUString::createFromAscii(kPipeConnection) + toOUString(settings.pipeName));
    } catch (const css::connection::NoConnectException &) {
        return std::nullopt;
    }
    const css::uno::Reference<css::bridge::XBridge> bridge
        = css::bridge::BridgeFactory::create(local)->createBridge(OUString(), OUString::createFromAscii(kBridgeProtocol), link, {});
    Connection connection;
    connection.bridge.set(bridge, css::uno::UNO_QUERY_THROW);
    connection.lost = std::make_shared<std::atomic_bool>(false);
    rememberBridge(css::uno::Reference<css::uno::XInterface>(bridge, css::uno::UNO_QUERY_THROW), connection.lost);
    const rtl::Reference<BridgeListener> listener(new BridgeListener(connection.lost));
    connection.bridge->addEventListener(listener.get());
    // An office that takes the pipe's connection but never answers (stopped,
    // or looping) must not hold the handshake: it is only cut off, as the
    // office that a new start is waiting for is ended by its starter.
    const CallWatch handshake = watchCall(&connection, nullptr, settings.callLimits.otherCall);
    try {
        connection.context.set(bridge->getInstance(OUString::createFromAscii(kOfficeContextName)), css::uno::UNO_QUERY_THROW);
        connection.desktop = css::frame::Desktop::create(connection.context);
        disableDocumentLocking(connection.context);
        recordOfficeVersionSeen(connection.context);
    } catch (const css::uno::Exception &) {
        // Closes the pipe that would otherwise stay open with nobody using it.
        connection.bridge->dispose();
        if (handshake.expired())
            throw AppError(formatMessage(messages::ConnectFailed, {handshake.description()}));
        throw;
    }
    return connection;
}

std::optional<Connection> tryConnect(const OfficeSettings &settings)
{
    try {
        return connectToPipe(settings);
    } catch (const css::uno::Exception &) {
        raiseCaughtOfficeError({messages::ConnectFailed, {}});
    }
}

void prepareOfficeStart(const OfficeSettings &settings)
{
    const QFileInfo program(settings.officeProgram);
    if (!program.isFile() || !program.isExecutable())
        throw AppError(formatMessage(messages::OfficeMissing, {settings.officeProgram}));
    if (!MakePrivateFolder(settings.profileDir))
        throw AppError(formatMessage(messages::ProfileFailed, {settings.profileDir}));
    // What an office on this profile left when it was killed or crashed;
    // none runs on it now, or it would have answered on the pipe.
    const QString temp = officeTempFolder(settings);
    if (!QDir(temp).removeRecursively() || !MakePrivateFolder(temp))
        throw AppError(formatMessage(messages::TempFolderFailed, {temp}));
}

// Kills the office this session started, if any.
void endStartedOffice(SessionState &state)
{
    if (state.startedOffice) {
        state.startedOffice->kill();
        state.startedOffice.reset();
    }
    publishState(state);
}

// Tries the pipe once on a worker thread. An office that we started ahead of
// need gets its presentation filters loaded there too.
void launchAttempt(SessionState &state, PendingConnection &pending)
{
    const bool warmUp = pending.aheadOfNeed && state.startedOffice != nullptr;
    pending.attempt = std::async(std::launch::async, [settings = pending.settings, warmUp] {
        std::optional<Connection> connection = tryConnect(settings);
        if (connection && warmUp)
            warmUpPresentations(connection->context);
        return connection;
    });
    pending.nextAttempt = std::chrono::steady_clock::now() + kAttemptInterval;
}

void startOffice(SessionState &state, PendingConnection &pending)
{
    prepareOfficeStart(pending.settings);
    state.startedOffice = std::make_unique<OfficeProcess>(pending.settings);
    pending.deadline = QDeadlineTimer(pending.settings.startTimeout);
}

void failIfStartTimedOut(SessionState &state, const PendingConnection &pending)
{
    if (!pending.deadline.hasExpired())
        return;
    // Also ends an attempt that waits on an office that does not answer.
    endStartedOffice(state);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pending.settings.startTimeout);
    throw AppError(formatMessage(messages::OfficeNoAnswer, {QString::number(seconds.count())}));
}

void watchStartedOffice(SessionState &state, const PendingConnection &pending)
{
    OfficeProcess &office = *state.startedOffice;
    if (!office.isRunning()) {
        if (!office.endedAskingForRestart())
            raiseOfficeExited(pending.settings, office);
        office.restart();
    }
    failIfStartTimedOut(state, pending);
}

void finishConnecting(SessionState &state, Connection connection)
{
    // An office that handed over to one already running on the same profile
    // has ended: that one is not ours to end.
    if (state.startedOffice && !state.startedOffice->isRunning())
        state.startedOffice.reset();
    state.connection = std::move(connection);
    state.pending.reset();
}

// The attempt's connection, none when nobody answered. An office of ours
// that died under the handshake fails the start for what ended it.
std::optional<Connection> attemptAnswer(SessionState &state, PendingConnection &pending)
{
    try {
        return pending.attempt.get();
    } catch (const OfficeLostError &) {
        OfficeProcess *const office = state.startedOffice.get();
        if (office && office->waitForExit(kLostOfficeEndWait) && !office->endedAskingForRestart())
            raiseOfficeExited(pending.settings, *office);
        throw;
    }
}

// Moves the connection being made on by one step, without waiting: takes an
// attempt's answer, starts our office when nobody answered, watches it, and
// launches the next attempt when it is due.
void advanceConnecting(SessionState &state)
{
    const ScopeExit publish([&state] { publishState(state); });
    PendingConnection &pending = *state.pending;
    if (pending.attempt.valid()) {
        if (pending.attempt.wait_for(std::chrono::milliseconds::zero()) != std::future_status::ready) {
            if (state.startedOffice)
                failIfStartTimedOut(state, pending);
            return;
        }
        if (std::optional<Connection> connection = attemptAnswer(state, pending)) {
            finishConnecting(state, std::move(*connection));
            return;
        }
    }
    if (state.startedOffice)
        watchStartedOffice(state, pending);
    else
        startOffice(state, pending);
    if (std::chrono::steady_clock::now() >= pending.nextAttempt)
        launchAttempt(state, pending);
}

} // namespace

void cancelConnecting(SessionState &state)
{
    if (!state.pending)
        return;
    endStartedOffice(state);
    if (state.pending->attempt.valid()) {
        try {
            if (std::optional<Connection> connection = state.pending->attempt.get()) {
                connection->bridge->dispose();
            }
        } catch (...) {
            // The attempt's own failure no longer matters.
        }
    }
    state.pending.reset();
    publishState(state);
}

namespace {

void beginConnecting(SessionState &state, bool aheadOfNeed)
{
    dropConnection(state);
    // Our office has lost its connection: it is gone or going. Make sure it
    // has ended before another takes its pipe.
    endStartedOffice(state);
    state.backgroundFailure = nullptr;
    runBeforeOfficeCallHook(state, kConnectOperation);
    state.pending.emplace(state.settings);
    state.pending->aheadOfNeed = aheadOfNeed;
    launchAttempt(state, *state.pending);
    publishState(state);
}

// Waits a moment for the attempt or the office, whichever can end first.
void waitForProgress(SessionState &state, PendingConnection &pending)
{
    if (pending.attempt.valid()) {
        pending.attempt.wait_for(kConnectStep);
        return;
    }
    const auto untilNextAttempt = std::chrono::ceil<std::chrono::milliseconds>(pending.nextAttempt - std::chrono::steady_clock::now());
    const auto wait = std::clamp(untilNextAttempt, std::chrono::milliseconds::zero(), kConnectStep);
    if (state.startedOffice)
        state.startedOffice->waitForExit(wait);
}

// Waits for the connection being made.
void waitForConnection(SessionState &state)
{
    try {
        while (state.pending) {
            advanceConnecting(state);
            if (state.pending)
                waitForProgress(state, *state.pending);
        }
    } catch (...) {
        cancelConnecting(state);
        throw;
    }
    if (!state.connection)
        throw AppError(messages::NotConnected);
}

} // namespace

void awaitStartingOffice(SessionState &state)
{
    const QDeadlineTimer deadline(kShutdownWait);
    try {
        while (state.pending && state.startedOffice && !deadline.hasExpired()) {
            advanceConnecting(state);
            if (state.pending)
                waitForProgress(state, *state.pending);
        }
    } catch (...) {
        // It failed to start; what is left of it is ended with the rest.
    }
}

namespace {

void advanceInBackground(SessionState &state);

// The timer's context goes with the session's end, and its timers with it.
void advanceLater(SessionState &state)
{
    if (!state.timerContext)
        state.timerContext = std::make_unique<QObject>();
    QTimer::singleShot(kPollInterval, state.timerContext.get(), [&state] { advanceInBackground(state); });
}

void advanceInBackground(SessionState &state)
{
    if (!state.pending)
        return;
    try {
        advanceConnecting(state);
    } catch (...) {
        cancelConnecting(state);
        state.backgroundFailure = std::current_exception();
        return;
    }
    if (state.pending)
        advanceLater(state);
}

} // namespace

void connectAheadOfNeed(SessionState &state)
{
    beginConnecting(state, true);
    advanceLater(state);
}

const Connection &liveConnection(SessionState &state)
{
    bootstrapOfficeRuntime();
    if (connectionAlive(state))
        return *state.connection;
    if (!state.pending) {
        if (state.backgroundFailure)
            std::rethrow_exception(std::exchange(state.backgroundFailure, nullptr));
        beginConnecting(state, false);
    }
    waitForConnection(state);
    return *state.connection;
}

} // namespace velloran::office::detail
