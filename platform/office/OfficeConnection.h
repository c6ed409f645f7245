#pragma once

// The connection to the office engine, and the two wrappers the presentation
// driver builds on: one for the office application, one for a presentation.

#include "platform/office/OfficeModel.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace velloran::office {

// How long one call into the office may block before the office counts as
// hung: an office of ours is then ended, and the call fails either way.
struct OfficeCallLimits {
    std::chrono::milliseconds openOrSave{std::chrono::minutes(3)};
    std::chrono::milliseconds slideExport{std::chrono::seconds(60)};
    std::chrono::milliseconds otherCall{std::chrono::seconds(60)}; // a build step, a close, the handshake
};

struct OfficeSettings {
    QString pipeName;     // the program's office pipe
    QString profileDir;   // private profile of an office the program starts
    QString officeProgram; // the soffice executable
    std::chrono::milliseconds startTimeout{60000};
    OfficeCallLimits callLimits;
};

// Per user: a pipe and a profile folder of the program's own.
OfficeSettings defaultOfficeSettings();
// The settings of a separate office, number number (from 1), beside the
// program's: a pipe and a profile folder of its own next to the program's.
OfficeSettings separateOfficeSettings(const OfficeSettings &program, int number);
// Takes effect at the next connection that has to find or start an office;
// the call limits at the next call.
// Both for the office this thread talks to: the program's own, unless the
// thread is an office thread with an office of its own.
void setOfficeSettings(const OfficeSettings &settings);
const OfficeSettings &officeSettings();

// Bootstraps the office runtime in this process; once, on the user-interface
// thread, after the Qt application exists and before the first connection.
// Later calls do nothing.
void bootstrapOfficeRuntime();

// Begins finding or starting the office in the background and returns at
// once; the running event loop moves it on. The next connection waits for
// this one instead of starting another, and reports its failure, which is
// never shown on its own.
void connectOfficeInBackground();
// Whether a connection is being made and the office has not yet answered.
// Like startedOfficeProcessId, asked from a thread without an office of its
// own, this is about the program's office.
bool officeConnectionPending();

// Ends the office that this program started (one found running is left
// alone) and drops the connection; one still starting is first let answer,
// for a while, so that it too can be asked to quit. Also runs when the Qt
// application ends; an office the program started dies with the program in
// any case.
void shutdownOffice();

// The process id of the office this program started and still holds, if any.
std::optional<qint64> startedOfficeProcessId();

// Test hook: called with the operation's name ("Presentations.Open",
// "Slide.Export", "Application.Connect", ...) before each office call.
void setBeforeOfficeCallHook(std::function<void(const char *operation)> hook);

enum class ConnectKind { ckRunningOrNew = 0 };

class OfficeApplicationServer {
public:
    OfficeApplicationServer() = default;
    virtual ~OfficeApplicationServer();
    OfficeApplicationServer(const OfficeApplicationServer &) = delete;
    OfficeApplicationServer &operator=(const OfficeApplicationServer &) = delete;

    void setConnectKind(ConnectKind kind) { connectKind_ = kind; }

    // Takes the office listening on the program's pipe; only if there is
    // none, starts one and waits for it within the start timeout.
    void Connect();
    // Drops the reference; never asks the office to quit.
    void Disconnect();
    bool isConnected() const { return application_.has_value(); }
    // The connected application; an error when not connected.
    Application &application();

private:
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
