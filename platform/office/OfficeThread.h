#pragma once

// The thread that talks to an office. It owns the session of that office,
// and every office object lives and is used on it: the connection, the
// documents, the calls a conversion makes. Other threads only post work to
// it, which is handed the session, and hear back through queued signals, so
// that they never wait for the office.

#include <QObject>
#include <QThread>

#include "platform/core/ThreadHandOff.h"
#include "platform/office/OfficeConnection.h"

#include <functional>
#include <memory>

namespace velloran::office {

// The name every office thread carries.
inline constexpr char kOfficeThreadName[] = "office";

class OfficeThread {
public:
    // Talks to the office that settings find or start.
    explicit OfficeThread(const OfficeSettings &settings = defaultOfficeSettings());
    // Ends, within its bound, the office the session started, then the
    // thread; work posted before runs first.
    ~OfficeThread();
    OfficeThread(const OfficeThread &) = delete;
    OfficeThread &operator=(const OfficeThread &) = delete;

    // Runs work on the thread, with the session, after everything posted
    // before it. Work must not throw.
    void post(std::function<void(OfficeSession &session)> work);
    // Begins the end that the destructor waits for, behind the work posted
    // so far, so that several threads end their offices side by side. Only
    // the destructor may follow.
    void finish();

    // What any thread may ask of the session: whether it is connecting, and
    // the office it started.
    const SessionStatus &status() const { return session_->status(); }

private:
    // Made before the thread starts; used on thread_ alone from then on,
    // but for its two questions.
    const std::unique_ptr<OfficeSession> session_;
    QThread thread_;
    bool finishing_ = false;
    // Lives on thread_: posted work runs in its event loop.
    HandOffReceiver context_;
};

} // namespace velloran::office
