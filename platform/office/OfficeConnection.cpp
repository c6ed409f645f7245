#include "platform/office/OfficeServer.h"

#include "platform/core/AppError.h"
#include "platform/office/OfficeMessages.h"
#include "platform/office/OfficeProcess.h"
#include "platform/office/OfficeUno.h"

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

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace velloran::office {


namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 50ms;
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

// Everything the layer keeps between calls; only the user-interface thread
// touches it (the bridge's thread only sets Connection::lost).
struct Runtime {
    css::uno::Reference<css::uno::XComponentContext> localContext;
    // Every bridge made, so that their failures are known for what they are.
    std::vector<css::uno::Reference<css::uno::XInterface>> bridges;
    std::optional<OfficeSettings> settings;
    std::optional<Connection> connection;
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

// The office would mark each deck it opens with a lock file beside it. An
// office that dies leaves those behind, and the next open of the same deck
// would then be refused; a deck the user has open elsewhere would be too.
// The office works on the program's own profile, so the setting is ours.
void disableDocumentLocking(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    const css::uno::Any path(css::beans::NamedValue("nodepath", css::uno::Any(OUString::createFromAscii(kDocumentSettingsPath))));
    const css::uno::Reference<css::container::XNameReplace> settings(
        css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
            OUString::createFromAscii(kUpdateAccessService), css::uno::Sequence<css::uno::Any>(&path, 1)),
        css::uno::UNO_QUERY_THROW);
    for (const char *name : kDocumentLockSettings)
        settings->replaceByName(OUString::createFromAscii(name), css::uno::Any(false));
    css::uno::Reference<css::util::XChangesBatch>(settings, css::uno::UNO_QUERY_THROW)->commitChanges();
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

QString limitInSeconds(std::chrono::milliseconds limit)
{
    return QString::number(std::ceil(std::chrono::duration<double>(limit).count()));
}

// Cuts the connection, which makes the blocked call fail at once; an office
// of ours is ended first, so that a hung one never lingers. The connection
// counts as lost before the call fails, so the next call makes a new one.
std::function<void()> abandonOffice(const css::uno::Reference<css::lang::XComponent> &bridge,
                                    const std::shared_ptr<std::atomic_bool> &lost, std::optional<qint64> ownOffice)
{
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

detail::CallWatch watchCall(const Connection *connection, std::optional<qint64> ownOffice, std::chrono::milliseconds limit)
{
    const QString &description = ownOffice ? messages::OfficeHungEnded : messages::OfficeHungLeft;
    return detail::CallWatch(limit,
        connection ? abandonOffice(connection->bridge, connection->lost, ownOffice) : abandonOffice({}, {}, ownOffice),
        formatMessage(description, {limitInSeconds(limit)}));
}

// The office listening on the pipe, or nothing when nobody listens there.
std::optional<Connection> connectToPipe(const QString &pipeName)
{
    const css::uno::Reference<css::uno::XComponentContext> &local = runtime().localContext;
    css::uno::Reference<css::connection::XConnection> link;
    try {
        link = css::connection::Connector::create(local)->connect(OUString::createFromAscii(kPipeConnection) + detail::toOUString(pipeName));
    } catch (const css::connection::NoConnectException &) {
        return std::nullopt;
    }
    const css::uno::Reference<css::bridge::XBridge> bridge
        = css::bridge::BridgeFactory::create(local)->createBridge(OUString(), OUString::createFromAscii(kBridgeProtocol), link, {});
    Connection connection;
    connection.bridge.set(bridge, css::uno::UNO_QUERY_THROW);
    runtime().bridges.emplace_back(bridge, css::uno::UNO_QUERY_THROW);
    connection.lost = std::make_shared<std::atomic_bool>(false);
    const rtl::Reference<BridgeListener> listener(new BridgeListener(connection.lost));
    connection.bridge->addEventListener(listener.get());
    // An office that takes the pipe's connection but never answers (stopped,
    // or looping) must not hold the handshake: it is only cut off, as the
    // office that a new start is waiting for is ended by its starter.
    const detail::CallWatch handshake = watchCall(&connection, std::nullopt, officeSettings().callLimits.otherCall);
    try {
        connection.context.set(bridge->getInstance(OUString::createFromAscii(kOfficeContextName)), css::uno::UNO_QUERY_THROW);
        connection.desktop = css::frame::Desktop::create(connection.context);
        disableDocumentLocking(connection.context);
    } catch (const css::uno::Exception &) {
        if (handshake.expired())
            throw AppError(formatMessage(messages::ConnectFailed, {handshake.description()}));
        // Closes the pipe that would otherwise stay open with nobody using it.
        connection.bridge->dispose();
        throw;
    }
    return connection;
}

std::optional<Connection> tryConnect(const QString &pipeName)
{
    try {
        return connectToPipe(pipeName);
    } catch (const css::uno::Exception &) {
        detail::raiseCaughtOfficeError({messages::ConnectFailed, {}});
    }
}

void prepareOfficeStart(const OfficeSettings &settings)
{
    const QFileInfo program(settings.officeProgram);
    if (!program.isFile() || !program.isExecutable())
        throw AppError(formatMessage(messages::OfficeMissing, {settings.officeProgram}));
    if (!QDir().mkpath(settings.profileDir))
        throw AppError(formatMessage(messages::ProfileFailed, {settings.profileDir}));
}

// Starts an office and waits, in short steps and within the start timeout,
// until it answers on the pipe.
Connection startOfficeAndConnect(const OfficeSettings &settings)
{
    prepareOfficeStart(settings);
    auto office = std::make_unique<detail::OfficeProcess>(settings);
    const QDeadlineTimer deadline(settings.startTimeout);
    for (;;) {
        if (std::optional<Connection> connection = tryConnect(settings.pipeName)) {
            // An office that handed over to one already running on the same
            // profile has ended: that one is not ours to end.
            if (office->isRunning())
                runtime().startedOffice = std::move(office);
            return *connection;
        }
        if (!office->isRunning()) {
            if (!office->endedAskingForRestart())
                throw AppError(formatMessage(messages::OfficeExited, {QString::number(office->exitCode())}));
            office->restart();
        }
        if (deadline.hasExpired()) {
            office->kill();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.startTimeout);
            throw AppError(formatMessage(messages::OfficeNoAnswer, {QString::number(seconds.count())}));
        }
        office->waitForExit(std::min(kPollInterval,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration())));
    }
}

const Connection &liveConnection()
{
    bootstrapOfficeRuntime();
    Runtime &state = runtime();
    if (connectionAlive())
        return *state.connection;
    dropConnection();
    // Our office has lost its connection: it is gone or going. Make sure it
    // has ended before another takes its pipe.
    if (state.startedOffice) {
        state.startedOffice->kill();
        state.startedOffice.reset();
    }

    detail::runBeforeOfficeCallHook(kConnectOperation);
    const OfficeSettings &settings = officeSettings();
    std::optional<Connection> connection = tryConnect(settings.pipeName);
    state.connection = connection ? std::move(*connection) : startOfficeAndConnect(settings);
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

void shutdownOffice()
{
    Runtime &state = runtime();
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
    if (!object.is() || std::find(state.bridges.begin(), state.bridges.end(), object) == state.bridges.end())
        return false;
    // The bridge's own failure means its office is gone, whether or not the
    // bridge has told its listeners yet.
    if (state.connection && object == state.connection->bridge)
        state.connection->lost->store(true);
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
