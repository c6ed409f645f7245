/*
 * Sets up how the program reaches its office process and holds the outer side of a session:
 * settings, connecting in the background, status and the end. The session's methods work on one
 * shared SessionState, while liveConnection() and connectAheadOfNeed() do the connecting itself.
 * Both ways in run bootstrapOfficeRuntime() first, because trying the pipe needs the local UNO
 * context. The two server classes at the end hold only handles, so letting go of them leaves the
 * session's connection standing.
 */
#include "platform/office/OfficeConnection.h"

#include "platform/core/AppError.h"
#include "platform/office/connection/OfficeConnector.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/calls/OfficeUno.h"

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QCryptographicHash>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace velloran::office {

namespace {

const QString kPipePrefix = QStringLiteral("velloran-");
constexpr qsizetype kProfileHashLength = 12;
const QString kProfileSubfolder = QStringLiteral("/velloran/office-profile");
const QString kTempSubfolder = QStringLiteral("/temp");
const QString kOfficeProgram = QStringLiteral(VELLORAN_OFFICE_PROGRAM_DIR "/soffice.bin");
const char kUreBootstrap[] = "URE_BOOTSTRAP";
const char kFundamentalRc[] = "vnd.sun.star.pathname:" VELLORAN_OFFICE_PROGRAM_DIR "/fundamentalrc";
// Between the program's pipe or profile and a separate office's number.
const QString kSeparateOfficeMark = QStringLiteral("-");
const char kQuitOperation[] = "Application.Quit";
// The calls that read or write a whole deck; a slide's export. Every other
// call is a single step.
const char kOpenOperation[] = "Presentations.Open";
const char kSaveOperation[] = "Presentation.SaveAs";
const char kExportOperation[] = "Slide.Export";

// Operations are told apart by the text of their names, not by pointer, since equal literals in
// different source files need not share an address. A name not listed here gets otherCall, as
// Application.Quit does.
std::chrono::milliseconds callLimit(const OfficeSettings &settings, const char *operation)
{
    const OfficeCallLimits &limits = settings.callLimits;
    const auto is = [operation](const char *name) { return std::strcmp(operation, name) == 0; };
    if (is(kOpenOperation) || is(kSaveOperation))
        return limits.openOrSave;
    if (is(kExportOperation))
        return limits.slideExport;
    return limits.otherCall;
}

} // namespace


OfficeSettings defaultOfficeSettings()
{
    OfficeSettings settings;
    settings.profileDir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + kProfileSubfolder;
    // One office per profile: a program run with other cache folders (a
    // test, another setup) never takes an office working on this user's.
    const QByteArray profileHash = QCryptographicHash::hash(settings.profileDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(kProfileHashLength);
    // User id 1000 gives velloran-1000- followed by the first 12 hex digits of the profile path's
    // hash. The same user and folder yield the same name on each run, which lets a later run find
    // an office still listening.
    settings.pipeName = kPipePrefix + QString::number(::getuid()) + QLatin1Char('-') + QString::fromLatin1(profileHash);
    settings.officeProgram = kOfficeProgram;
    return settings;
}

QString officeTempFolder(const OfficeSettings &settings)
{
    return settings.profileDir + kTempSubfolder;
}

// Profile and pipe get the same suffix, so that they stay paired: with the default settings,
// number 2 gives the folder office-profile-2 and a pipe name ending in -2. The temporary folder
// follows, as it is derived from profileDir.
OfficeSettings separateOfficeSettings(const OfficeSettings &program, int number)
{
    OfficeSettings settings = program;
    const QString suffix = kSeparateOfficeMark + QString::number(number);
    settings.profileDir += suffix;
    settings.pipeName += suffix;
    return settings;
}

void bootstrapOfficeRuntime()
{
    detail::ProcessState &state = detail::processState();
    // Office threads of their own may need it at the same moment.
    const std::lock_guard lock(state.bootstrapGuard);
    if (state.localContext.is())
        return;
    // A call that writes to the pipe of an office that has just died must
    // fail as a lost connection, not end this program.
    ::signal(SIGPIPE, SIG_IGN);
    // Has to be set before the context is created, since the UNO bootstrap reads it to find its
    // types and services.
    rtl::Bootstrap::set(OUString::createFromAscii(kUreBootstrap), OUString::createFromAscii(kFundamentalRc));
    try {
        // Filled only on success, so a call after a failure tries again instead of returning
        // early.
        state.localContext = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception &) {
        detail::raiseCaughtOfficeError({messages::ConnectFailed, {}});
    }
}

OfficeSession::OfficeSession(const OfficeSettings &settings) : state_(std::make_unique<detail::SessionState>(settings)) {}

OfficeSession::~OfficeSession()
{
    shutdown();
}

const OfficeSettings &OfficeSession::settings() const
{
    return state_->settings;
}

void OfficeSession::setSettings(const OfficeSettings &settings)
{
    state_->settings = settings;
}

// A failure is kept instead of thrown; liveConnection() rethrows it once, to the next caller that
// needs the office. Nothing is begun when a connection is alive or already being made.
void OfficeSession::connectInBackground()
{
    detail::SessionState &state = *state_;
    try {
        bootstrapOfficeRuntime();
        if (detail::connectionAlive(state) || state.pending)
            return;
        detail::connectAheadOfNeed(state);
    } catch (...) {
        state.backgroundFailure = std::current_exception();
    }
}

std::optional<qint64> SessionStatus::startedProcessId() const
{
    // Read once, so that the test and the returned value agree even if publish() runs in between.
    // Zero stands for no started process.
    const qint64 id = startedProcessId_;
    return id != 0 ? std::optional(id) : std::nullopt;
}

void SessionStatus::publish(bool connecting, std::optional<qint64> startedProcessId)
{
    connecting_ = connecting;
    startedProcessId_ = startedProcessId.value_or(0);
}

const SessionStatus &OfficeSession::status() const
{
    return state_->status;
}

// The order matters: a starting office first gets a bounded time to answer, because only a
// connected one can be asked to quit. Whatever is still pending after that is cancelled, which
// kills its office. A second call, such as the destructor's after an explicit one, finds no office
// left to end.
void OfficeSession::shutdown()
{
    detail::SessionState &state = *state_;
    detail::awaitStartingOffice(state);
    detail::cancelConnecting(state);
    state.backgroundFailure = nullptr;
    if (state.startedOffice && state.startedOffice->isRunning()) {
        bool terminating = false;
        if (detail::connectionAlive(state)) {
            // A stopped or looping office must not hold the program's end.
            const detail::CallWatch watch = detail::watchOfficeCall(state, kQuitOperation);
            try {
                // False means that the office refused to quit, for instance because one of its
                // listeners objected; it is then killed below.
                terminating = state.connection->desktop->terminate();
            } catch (const css::uno::Exception &) {
                // It went away while answering.
                terminating = true;
            }
        }
        detail::dropConnection(state);
        // The wait is worth its time only for an office that agreed to quit; one that refused or
        // had no live connection is killed at once.
        if (!terminating || !state.startedOffice->waitForExit(detail::kShutdownWait))
            state.startedOffice->kill();
    }
    // Also reached with an office that this session found on the pipe but did not start: that one
    // is only disconnected, never asked to quit.
    detail::dropConnection(state);
    state.startedOffice.reset();
    state.timerContext.reset();
    detail::publishState(state);
}

void OfficeSession::setBeforeCallHook(std::function<void(const char *operation)> hook)
{
    state_->beforeCallHook = std::move(hook);
}

namespace detail {

// More than a test: a match also marks the connection as lost. The flag is the one connectToPipe()
// shared with the Connection and its bridge listener, so the session sees the loss too.
bool isOfficeConnection(const css::uno::Reference<css::uno::XInterface> &object)
{
    ProcessState &state = processState();
    if (!object.is())
        return false;
    const std::lock_guard lock(state.bridgesGuard);
    const auto known = std::find_if(state.bridges.begin(), state.bridges.end(),
                                    [&object](const KnownBridge &bridge) { return bridge.bridge.get() == object; });
    if (known == state.bridges.end())
        return false;
    // The bridge's own failure means its office is gone, whether or not the
    // bridge has told its listeners yet.
    known->lost->store(true);
    return true;
}

// Either pointer may be null: there may be no connection yet, or the office may have been found on
// the pipe and so have no process here. The limit is read from the settings anew for each call.
CallWatch watchOfficeCall(SessionState &state, const char *operation)
{
    return watchCall(state.connection ? &*state.connection : nullptr, state.startedOffice.get(), callLimit(state.settings, operation));
}

// May block while an office is started, and throws when none can be reached.
css::uno::Reference<css::uno::XComponentContext> connectedOfficeContext(OfficeSession &session)
{
    return liveConnection(session.state()).context;
}

css::uno::Reference<css::frame::XDesktop2> connectedOfficeDesktop(OfficeSession &session)
{
    return liveConnection(session.state()).desktop;
}

} // namespace detail

OfficeApplicationServer::~OfficeApplicationServer()
{
    Disconnect();
}

// The handles are taken from the connection live at this moment. After the office has been lost,
// application() still refers to the old one until Connect() is called again.
void OfficeApplicationServer::Connect()
{
    const detail::Connection &connection = detail::liveConnection(session_.state());
    auto ref = std::make_shared<ObjectRef>();
    ref->session = &session_.state();
    ref->context = connection.context;
    ref->object = connection.desktop;
    application_.emplace(std::move(ref));
}

void OfficeApplicationServer::Disconnect()
{
    application_.reset();
}

// Does not connect by itself: without an earlier Connect(), or after Disconnect(), it throws.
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

// Lets go of the handle without closing the presentation; Close() is the call for that.
void OfficePresentationServer::Disconnect()
{
    presentation_ = Presentation();
}

} // namespace velloran::office
