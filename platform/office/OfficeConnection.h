#pragma once

// The connection to the office engine, and the two wrappers the presentation
// driver builds on: one for the office application, one for a presentation.

#include "platform/office/OfficeLost.h"
#include "platform/office/OfficeModel.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velloran::office {

// How long one call into the office may block before the office counts as
// hung: an office of ours is then ended, and the call fails either way.
struct OfficeCallLimits {
    std::chrono::milliseconds openOrSave{std::chrono::minutes(3)};
    std::chrono::milliseconds slideExport{std::chrono::seconds(60)};
    std::chrono::milliseconds otherCall{std::chrono::seconds(60)}; // a build step, a close, the handshake
};

// The most memory of its own (its data: heap, thread stacks, private
// mappings) an office the program starts may take. The heaviest decks the
// benchmark makes take a third of it; a deck that takes more (pictures that
// unpack to gigabytes) fails as out of memory rather than take the
// machine's. The command line's job count reckons with this much an office.
inline constexpr std::int64_t kOfficeDataLimit = 1024LL * 1024 * 1024;

struct OfficeSettings {
    QString pipeName;     // the program's office pipe
    QString profileDir;   // private profile of an office the program starts
    QString officeProgram; // the soffice executable
    std::chrono::milliseconds startTimeout{60000};
    OfficeCallLimits callLimits;
    std::int64_t dataLimit = kOfficeDataLimit;
};

// The temporary folder of the office started on settings, inside its
// profile: what a killed office leaves there goes at that office's next
// start, and nothing of it lies in the user's temporary folder.
QString officeTempFolder(const OfficeSettings &settings);

// Per user: a pipe and a profile folder of the program's own.
OfficeSettings defaultOfficeSettings();
// The settings of a separate office, number number (from 1), beside the
// program's: a pipe and a profile folder of its own next to the program's.
OfficeSettings separateOfficeSettings(const OfficeSettings &program, int number);

// Bootstraps the office runtime in this process, which every session
// shares; once, on the user-interface thread, after the Qt application
// exists and before any session connects. Later calls do nothing.
void bootstrapOfficeRuntime();

namespace detail {
struct SessionState;
}

// What any thread may ask of a session: whether it is connecting, and which
// office it started. Only the session's own thread publishes it; the others
// see it through a const reference, which lets them ask and nothing else.
class SessionStatus {
public:
    // Whether a connection is being made and the office has not yet
    // answered.
    bool connectionPending() const { return connecting_; }
    // The process id of the office the session started and still holds.
    std::optional<qint64> startedProcessId() const;

    void publish(bool connecting, std::optional<qint64> startedProcessId);

private:
    std::atomic_bool connecting_{false};
    std::atomic<qint64> startedProcessId_{0}; // 0 for none
};

// One office and everything about it: the office process this session
// started, its pipe and profile, the connection and its bridge, the bounds
// on its calls. A session is used on one thread, the one that talks to its
// office; only its status may be asked from any other. Every object of the presentation model belongs to the session it
// was reached through.
class OfficeSession {
public:
    explicit OfficeSession(const OfficeSettings &settings = defaultOfficeSettings());
    // Ends the office this session started, as shutdown does.
    ~OfficeSession();
    OfficeSession(const OfficeSession &) = delete;
    OfficeSession &operator=(const OfficeSession &) = delete;

    const OfficeSettings &settings() const;
    // Takes effect at the next connection that has to find or start an
    // office; the call limits at the next call.
    void setSettings(const OfficeSettings &settings);

    // Begins finding or starting the office in the background and returns
    // at once; the thread's event loop moves it on. The next connection
    // waits for this one instead of starting another, and reports its
    // failure, which is never shown on its own.
    void connectInBackground();
    // Any thread may ask it.
    const SessionStatus &status() const;

    // Ends the office that this session started (one found running is left
    // alone) and drops the connection; one still starting is first let
    // answer, for a while, so that it too can be asked to quit.
    void shutdown();

    // Test hook: called with the operation's name ("Presentations.Open",
    // "Slide.Export", "Application.Connect", ...) before each office call.
    void setBeforeCallHook(std::function<void(const char *operation)> hook);

    detail::SessionState &state() { return *state_; }

private:
    std::unique_ptr<detail::SessionState> state_;
};

enum class ConnectKind { ckRunningOrNew = 0 };

class OfficeApplicationServer {
public:
    // Connects to the office of session, which outlives this.
    explicit OfficeApplicationServer(OfficeSession &session) : session_(session) {}
    virtual ~OfficeApplicationServer();
    OfficeApplicationServer(const OfficeApplicationServer &) = delete;
    OfficeApplicationServer &operator=(const OfficeApplicationServer &) = delete;

    void setConnectKind(ConnectKind kind) { connectKind_ = kind; }

    // Takes the office listening on the session's pipe; only if there is
    // none, starts one and waits for it within the start timeout.
    void Connect();
    // Drops the reference; never asks the office to quit.
    void Disconnect();
    bool isConnected() const { return application_.has_value(); }
    // The connected application; an error when not connected.
    Application &application();

private:
    OfficeSession &session_;
    ConnectKind connectKind_ = ConnectKind::ckRunningOrNew;
    std::optional<Application> application_;
};

class OfficePresentationServer {
public:
    // Attaches to a presentation, detaching from the previous one without
    // closing it.
    void ConnectTo(const Presentation &presentation);
    // Closes the attached presentation without saving; nothing when none.
    void Close();
    void Disconnect();
    Presentation &presentation() { return presentation_; }

private:
    Presentation presentation_;
};

} // namespace velloran::office
