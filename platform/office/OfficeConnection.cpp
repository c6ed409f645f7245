#include "platform/office/OfficeConnection.h"

#include "platform/core/AppError.h"
#include "platform/core/PrivateFiles.h"
#include "platform/office/OfficeMessages.h"
#include "platform/office/OfficeProcess.h"
#include "platform/office/OfficeUno.h"
#include "platform/office/OfficeWarmUp.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <vector>
#include <unistd.h>

namespace velloran::office {


namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 50ms;
// A failed try of the pipe costs microseconds: trying often lets the first
// conversion have the office soon after it answers.
constexpr auto kAttemptInterval = 10ms;
constexpr auto kShutdownWait = 10s;
const QString kPipePrefix = QStringLiteral("velloran-");
constexpr qsizetype kProfileHashLength = 12;
const QString kProfileSubfolder = QStringLiteral("/velloran/office-profile");
const QString kOfficeProgram = QStringLiteral(VELLORAN_OFFICE_PROGRAM_DIR "/soffice.bin");
const char kUreBootstrap[] = "URE_BOOTSTRAP";
const char kFundamentalRc[] = "vnd.sun.star.pathname:" VELLORAN_OFFICE_PROGRAM_DIR "/fundamentalrc";
const char kOfficeContextName[] = "StarOffice.ComponentContext";
const char kBridgeProtocol[] = "urp";
const char kPipeConnection[] = "pipe,name=";
const char kConnectOperation[] = "Application.Connect";
// The calls that read or write a whole deck; a slide's export. Every other
// call is a single step.
const char kOpenOperation[] = "Presentations.Open";
const char kSaveOperation[] = "Presentation.SaveAs";
const char kExportOperation[] = "Slide.Export";
const char kUpdateAccessService[] = "com.sun.star.configuration.ConfigurationUpdateAccess";
const char kDocumentSettingsPath[] = "/org.openoffice.Office.Common/Misc";
const char kProductSettingsPath[] = "/org.openoffice.Setup/Product";
const char kOfficeVersion[] = "ooSetupVersion";
const char kLastVersionSeen[] = "ooSetupLastVersion";
// The office's switches for marking a document as in use: "UseLocking" turns
// all marking off, the other two each way of it.
constexpr std::array kDocumentLockSettings{"UseLocking", "UseDocumentOOoLockFile", "UseDocumentSystemFileLocking"};

// Learns, on the bridge's own thread, that the office has gone away.
class BridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeListener(std::shared_ptr<std::atomic_bool> lost) : lost_(std::move(lost)) {}
    void SAL_CALL disposing(const css::lang::EventObject &) override { lost_->store(true); }

private:
    std::shared_ptr<std::atomic_bool> lost_;
};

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

// Everything the layer keeps between calls. Only the user-interface thread
// touches it, except the bridges, which the worker thread adds to and any
// thread that meets a failure looks up.
struct Runtime {
    css::uno::Reference<css::uno::XComponentContext> localContext;
    std::mutex bridgesGuard;
    // Every bridge made, so that their failures are known for what they are.
    std::vector<KnownBridge> bridges;
    std::optional<OfficeSettings> settings;
    std::optional<Connection> connection;
    std::optional<PendingConnection> pending;
    // A connection a conversion waits for is not moved on by the timer too.
    bool waitingForConnection = false;
    // The failure of a connection made in the background, kept for the next
    // caller that needs the office.
    std::exception_ptr backgroundFailure;
    // The one office this program started: from its start, while it is being
    // connected to, until it ends.
    std::unique_ptr<detail::OfficeProcess> startedOffice;
};

// Holds a value that is never destroyed.
template <typename T>
union NoDestructor {
    NoDestructor() : value() {}
    ~NoDestructor() {}
    T value;
};

Runtime &runtime()
{
    // At exit the office runtime's own statics may be gone before ours, and
    // releasing office objects then would crash.
    static NoDestructor<Runtime> state;
    return state.value;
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

css::uno::Reference<css::container::XNameReplace> settingsNode(const css::uno::Reference<css::uno::XComponentContext> &context,
                                                                const char *path)
{
    const css::uno::Any nodePath(css::beans::NamedValue("nodepath", css::uno::Any(OUString::createFromAscii(path))));
    return css::uno::Reference<css::container::XNameReplace>(
        css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
            OUString::createFromAscii(kUpdateAccessService), css::uno::Sequence<css::uno::Any>(&nodePath, 1)),
        css::uno::UNO_QUERY_THROW);
}

void commit(const css::uno::Reference<css::container::XNameReplace> &settings)
{
    css::uno::Reference<css::util::XChangesBatch>(settings, css::uno::UNO_QUERY_THROW)->commitChanges();
}

// Gives a setting its value; whether it had another. A setting left as it
// was gives the office nothing to write into the profile.
bool replaceIfDifferent(const css::uno::Reference<css::container::XNameReplace> &settings, const char *name,
                        const css::uno::Any &value)
{
    const OUString key = OUString::createFromAscii(name);
    if (settings->getByName(key) == value)
        return false;
    settings->replaceByName(key, value);
    return true;
}

// The office would mark each deck it opens with a lock file beside it. An
// office that dies leaves those behind, and the next open of the same deck
// would then be refused; a deck the user has open elsewhere would be too.
// The office works on the program's own profile, so the setting is ours.
void disableDocumentLocking(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    const css::uno::Reference<css::container::XNameReplace> settings = settingsNode(context, kDocumentSettingsPath);
    bool changed = false;
    for (const char *name : kDocumentLockSettings)
        changed |= replaceIfDifferent(settings, name, css::uno::Any(false));
    if (changed)
        commit(settings);
}

// Until a profile records the office's version as seen, the office takes
// itself for newly installed at every start and runs its graphics self-test
// (seconds on these machines); only a start with a window records it, and
// ours never has one.
void recordOfficeVersionSeen(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    const css::uno::Reference<css::container::XNameReplace> product = settingsNode(context, kProductSettingsPath);
    if (replaceIfDifferent(product, kLastVersionSeen, product->getByName(OUString::createFromAscii(kOfficeVersion))))
        commit(product);
}

void rememberBridge(const css::uno::Reference<css::uno::XInterface> &bridge, const std::shared_ptr<std::atomic_bool> &lost)
{
    Runtime &state = runtime();
    const std::lock_guard lock(state.bridgesGuard);
    state.bridges.push_back({bridge, lost});
}

std::chrono::milliseconds callLimit(const char *operation)
{
    const OfficeCallLimits &limits = officeSettings().callLimits;
    const auto is = [operation](const char *name) { return std::strcmp(operation, name) == 0; };
    if (is(kOpenOperation) || is(kSaveOperation))
        return limits.openOrSave;
    if (is(kExportOperation))
        return limits.slideExport;
    return limits.otherCall;
}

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

// An office of ours that crashed and stuck in its crash handler would
// otherwise hold the call until its limit.
detail::CallWatch watchCall(const Connection *connection, std::optional<qint64> ownOffice, std::chrono::milliseconds limit)
{
    std::optional<detail::CallFault> crash;
    if (ownOffice)
        crash = detail::CallFault{detail::stuckInCrashHandler(*ownOffice), messages::OfficeCrashedEnded};
    return detail::CallWatch(limit, abandonOffice(connection, ownOffice),
                             ownOffice ? messages::OfficeHungEnded : messages::OfficeHungLeft, std::move(crash));
}

// The office listening on the pipe, or nothing when nobody listens there.
// Runs on a worker thread.
std::optional<Connection> connectToPipe(const OfficeSettings &settings)
{
    const css::uno::Reference<css::uno::XComponentContext> &local = runtime().localContext;
    css::uno::Reference<css::connection::XConnection> link;
    try {
        link = css::connection::Connector::create(local)->connect(OUString::createFromAscii(kPipeConnection) + detail::toOUString(settings.pipeName));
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
    const detail::CallWatch handshake = watchCall(&connection, std::nullopt, settings.callLimits.otherCall);
    try {
        connection.context.set(bridge->getInstance(OUString::createFromAscii(kOfficeContextName)), css::uno::UNO_QUERY_THROW);
        connection.desktop = css::frame::Desktop::create(connection.context);
        disableDocumentLocking(connection.context);
        recordOfficeVersionSeen(connection.context);
    } catch (const css::uno::Exception &) {
        if (handshake.expired())
            throw AppError(formatMessage(messages::ConnectFailed, {handshake.description()}));
        // Closes the pipe that would otherwise stay open with nobody using it.
        connection.bridge->dispose();
        throw;
    }
    return connection;
}

std::optional<Connection> tryConnect(const OfficeSettings &settings)
{
    try {
        return connectToPipe(settings);
    } catch (const css::uno::Exception &) {
        detail::raiseCaughtOfficeError({messages::ConnectFailed, {}});
    }
}

void prepareOfficeStart(const OfficeSettings &settings)
{
    const QFileInfo program(settings.officeProgram);
    if (!program.isFile() || !program.isExecutable())
        throw AppError(formatMessage(messages::OfficeMissing, {settings.officeProgram}));
    if (!MakePrivateFolder(settings.profileDir))
        throw AppError(formatMessage(messages::ProfileFailed, {settings.profileDir}));
}

void endStartedOffice()
{
    Runtime &state = runtime();
    if (state.startedOffice) {
        state.startedOffice->kill();
        state.startedOffice.reset();
    }
}

// Tries the pipe once on a worker thread. An office that we started ahead of
// need gets its presentation filters loaded there too.
void launchAttempt(PendingConnection &pending)
{
    const bool warmUp = pending.aheadOfNeed && runtime().startedOffice != nullptr;
    pending.attempt = std::async(std::launch::async, [settings = pending.settings, warmUp] {
        std::optional<Connection> connection = tryConnect(settings);
        if (connection && warmUp)
            detail::warmUpPresentations(connection->context);
        return connection;
    });
    pending.nextAttempt = std::chrono::steady_clock::now() + kAttemptInterval;
}

void startOffice(PendingConnection &pending)
{
    prepareOfficeStart(pending.settings);
    runtime().startedOffice = std::make_unique<detail::OfficeProcess>(pending.settings);
    pending.deadline = QDeadlineTimer(pending.settings.startTimeout);
}

void failIfStartTimedOut(const PendingConnection &pending)
{
    if (!pending.deadline.hasExpired())
        return;
    // Also ends an attempt that waits on an office that does not answer.
    endStartedOffice();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pending.settings.startTimeout);
    throw AppError(formatMessage(messages::OfficeNoAnswer, {QString::number(seconds.count())}));
}

void watchStartedOffice(const PendingConnection &pending)
{
    detail::OfficeProcess &office = *runtime().startedOffice;
    if (!office.isRunning()) {
        if (!office.endedAskingForRestart())
            throw AppError(formatMessage(messages::OfficeExited, {QString::number(office.exitCode())}));
        office.restart();
    }
    failIfStartTimedOut(pending);
}

void finishConnecting(Connection connection)
{
    Runtime &state = runtime();
    // An office that handed over to one already running on the same profile
    // has ended: that one is not ours to end.
    if (state.startedOffice && !state.startedOffice->isRunning())
        state.startedOffice.reset();
    state.connection = std::move(connection);
    state.pending.reset();
}

// Moves the connection being made on by one step, without waiting: takes an
// attempt's answer, starts our office when nobody answered, watches it, and
// launches the next attempt when it is due.
void advanceConnecting()
{
    Runtime &state = runtime();
    PendingConnection &pending = *state.pending;
    if (pending.attempt.valid()) {
        if (pending.attempt.wait_for(std::chrono::milliseconds::zero()) != std::future_status::ready) {
            if (state.startedOffice)
                failIfStartTimedOut(pending);
            return;
        }
        if (std::optional<Connection> connection = pending.attempt.get()) {
            finishConnecting(std::move(*connection));
            return;
        }
    }
    if (state.startedOffice)
        watchStartedOffice(pending);
    else
        startOffice(pending);
    if (std::chrono::steady_clock::now() >= pending.nextAttempt)
        launchAttempt(pending);
}

// Gives up the connection being made, and the office started for it.
void cancelConnecting()
{
    Runtime &state = runtime();
    if (!state.pending)
        return;
    endStartedOffice();
    if (state.pending->attempt.valid()) {
        try {
            if (std::optional<Connection> connection = state.pending->attempt.get())
                connection->bridge->dispose();
        } catch (...) {
            // The attempt's own failure no longer matters.
        }
    }
    state.pending.reset();
}

void beginConnecting(bool aheadOfNeed)
{
    Runtime &state = runtime();
    dropConnection();
    // Our office has lost its connection: it is gone or going. Make sure it
    // has ended before another takes its pipe.
    endStartedOffice();
    state.backgroundFailure = nullptr;
    detail::runBeforeOfficeCallHook(kConnectOperation);
    state.pending.emplace(officeSettings());
    state.pending->aheadOfNeed = aheadOfNeed;
    launchAttempt(*state.pending);
}

// Waits a moment for the attempt or the office, whichever can end first.
void waitForProgress(PendingConnection &pending)
{
    if (pending.attempt.valid()) {
        pending.attempt.wait_for(detail::kEventStep);
        return;
    }
    const auto untilNextAttempt = std::chrono::ceil<std::chrono::milliseconds>(pending.nextAttempt - std::chrono::steady_clock::now());
    const auto wait = std::clamp(untilNextAttempt, std::chrono::milliseconds::zero(), detail::kEventStep);
    if (runtime().startedOffice)
        runtime().startedOffice->waitForExit(wait);
}

// Marks a wait for the connection for as long as it runs.
class ConnectionWait {
public:
    ConnectionWait() : outer_(std::exchange(runtime().waitingForConnection, true)) {}
    ~ConnectionWait() { runtime().waitingForConnection = outer_; }
    ConnectionWait(const ConnectionWait &) = delete;
    ConnectionWait &operator=(const ConnectionWait &) = delete;

private:
    bool outer_;
};

// Waits for the connection being made, letting the windows repaint.
void waitForConnection()
{
    Runtime &state = runtime();
    const ConnectionWait wait;
    try {
        while (state.pending) {
            advanceConnecting();
            if (state.pending)
                detail::letEventsRun();
            // The events may have ended the office and with it the wait.
            if (state.pending)
                waitForProgress(*state.pending);
        }
    } catch (...) {
        cancelConnecting();
        throw;
    }
    if (!state.connection)
        throw AppError(messages::NotConnected);
}

// Lets an office of ours that is still starting answer, within a bound, so
// that it can be asked to quit like any other: killed, it would leave its
// temporary folder and pipe file behind.
void awaitStartingOffice()
{
    Runtime &state = runtime();
    const QDeadlineTimer deadline(kShutdownWait);
    try {
        while (state.pending && state.startedOffice && !deadline.hasExpired()) {
            advanceConnecting();
            if (state.pending)
                waitForProgress(*state.pending);
        }
    } catch (...) {
        // It failed to start; what is left of it is ended with the rest.
    }
}

void advanceInBackground()
{
    Runtime &state = runtime();
    if (!state.pending)
        return;
    if (!state.waitingForConnection) {
        try {
            advanceConnecting();
        } catch (...) {
            cancelConnecting();
            state.backgroundFailure = std::current_exception();
            return;
        }
        if (!state.pending)
            return;
    }
    QTimer::singleShot(kPollInterval, &advanceInBackground);
}

const Connection &liveConnection()
{
    bootstrapOfficeRuntime();
    Runtime &state = runtime();
    if (connectionAlive())
        return *state.connection;
    if (!state.pending) {
        if (state.backgroundFailure)
            std::rethrow_exception(std::exchange(state.backgroundFailure, nullptr));
        beginConnecting(false);
    }
    waitForConnection();
    return *state.connection;
}

} // namespace

OfficeSettings defaultOfficeSettings()
{
    OfficeSettings settings;
    settings.profileDir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + kProfileSubfolder;
    // One office per profile: a program run with other cache folders (a
    // test, another setup) never takes an office working on this user's.
    const QByteArray profileHash = QCryptographicHash::hash(settings.profileDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(kProfileHashLength);
    settings.pipeName = kPipePrefix + QString::number(::getuid()) + QLatin1Char('-') + QString::fromLatin1(profileHash);
    settings.officeProgram = kOfficeProgram;
    return settings;
}

void setOfficeSettings(const OfficeSettings &settings)
{
    runtime().settings = settings;
}

const OfficeSettings &officeSettings()
{
    std::optional<OfficeSettings> &settings = runtime().settings;
    if (!settings)
        settings = defaultOfficeSettings();
    return *settings;
}

void bootstrapOfficeRuntime()
{
    Runtime &state = runtime();
    if (state.localContext.is())
        return;
    // A call that writes to the pipe of an office that has just died must
    // fail as a lost connection, not end this program.
    ::signal(SIGPIPE, SIG_IGN);
    rtl::Bootstrap::set(OUString::createFromAscii(kUreBootstrap), OUString::createFromAscii(kFundamentalRc));
    try {
        state.localContext = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception &) {
        detail::raiseCaughtOfficeError({messages::ConnectFailed, {}});
    }
    // The office ends with the Qt application, while the office runtime is
    // still whole; without one the kernel ends it with this process.
    if (QCoreApplication::instance())
        qAddPostRoutine(shutdownOffice);
}

void connectOfficeInBackground()
{
    Runtime &state = runtime();
    try {
        bootstrapOfficeRuntime();
        if (connectionAlive() || state.pending)
            return;
        beginConnecting(true);
    } catch (...) {
        state.backgroundFailure = std::current_exception();
        return;
    }
    QTimer::singleShot(kPollInterval, &advanceInBackground);
}

bool officeConnectionPending()
{
    return runtime().pending.has_value();
}

void shutdownOffice()
{
    Runtime &state = runtime();
    awaitStartingOffice();
    cancelConnecting();
    state.backgroundFailure = nullptr;
    if (state.startedOffice && state.startedOffice->isRunning()) {
        bool terminating = false;
        if (connectionAlive()) {
            try {
                terminating = state.connection->desktop->terminate();
            } catch (const css::uno::Exception &) {
                // It went away while answering.
                terminating = true;
            }
        }
        dropConnection();
        if (!terminating || !state.startedOffice->waitForExit(kShutdownWait))
            state.startedOffice->kill();
    }
    dropConnection();
    state.startedOffice.reset();
}

std::optional<qint64> startedOfficeProcessId()
{
    const Runtime &state = runtime();
    if (!state.startedOffice)
        return std::nullopt;
    return state.startedOffice->processId();
}

namespace detail {

bool isOfficeConnection(const css::uno::Reference<css::uno::XInterface> &object)
{
    Runtime &state = runtime();
    if (!object.is())
        return false;
    const std::lock_guard lock(state.bridgesGuard);
    const auto known = std::find_if(state.bridges.begin(), state.bridges.end(),
                                    [&object](const KnownBridge &bridge) { return bridge.bridge == object; });
    if (known == state.bridges.end())
        return false;
    // The bridge's own failure means its office is gone, whether or not the
    // bridge has told its listeners yet.
    known->lost->store(true);
    return true;
}

CallWatch watchOfficeCall(const char *operation)
{
    const Runtime &state = runtime();
    const std::optional<qint64> ownOffice = state.startedOffice ? std::optional(state.startedOffice->processId()) : std::nullopt;
    return watchCall(state.connection ? &*state.connection : nullptr, ownOffice, callLimit(operation));
}

css::uno::Reference<css::uno::XComponentContext> connectedOfficeContext()
{
    return liveConnection().context;
}

css::uno::Reference<css::frame::XDesktop2> connectedOfficeDesktop()
{
    return liveConnection().desktop;
}

} // namespace detail

OfficeApplicationServer::~OfficeApplicationServer()
{
    Disconnect();
}

void OfficeApplicationServer::Connect()
{
    const Connection &connection = liveConnection();
    auto ref = std::make_shared<ObjectRef>();
    ref->context = connection.context;
    ref->object = connection.desktop;
    application_.emplace(std::move(ref));
}

void OfficeApplicationServer::Disconnect()
{
    application_.reset();
}

Application &OfficeApplicationServer::application()
{
    if (!application_)
        throw AppError(messages::NotConnected);
    return *application_;
}

void OfficePresentationServer::ConnectTo(const Presentation &presentation)
{
    presentation_ = presentation;
}

void OfficePresentationServer::Close()
{
    if (!presentation_.isNull())
        presentation_.Close();
}

void OfficePresentationServer::Disconnect()
{
    presentation_ = Presentation();
}

} // namespace velloran::office
