#pragma once

// The thread that talks to the office. Every office object lives and is used
// on it: the connection, the documents, the calls a conversion makes. The
// user-interface thread only posts work to it and hears back through queued
// signals, so that it never waits for the office.

#include <QObject>
#include <QThread>

#include "platform/office/OfficeConnection.h"

#include <functional>
#include <memory>
#include <optional>

namespace velloran::office {

namespace detail {
struct Runtime;
}

class OfficeThread {
public:
    // Talks to the program's office; or, given settings, to an office of its
    // own, found or started with them, so that several convert side by side.
    explicit OfficeThread(const std::optional<OfficeSettings> &ownOffice = std::nullopt);
    // Ends, within its bound, the office this program started, then the
    // thread; work posted before runs first.
    ~OfficeThread();
    OfficeThread(const OfficeThread &) = delete;
    OfficeThread &operator=(const OfficeThread &) = delete;

    // Runs work on the thread after everything posted before it. Work must
    // not throw.
    void post(std::function<void()> work);
    // Begins the end that the destructor waits for, behind the work posted
    // so far, so that several threads end their offices side by side. Only
    // the destructor may follow.
    void finish();

private:
    // Set only for an office of its own; used on thread_ alone.
    std::unique_ptr<detail::Runtime> ownRuntime_;
    QThread thread_;
    bool finishing_ = false;
    // Lives on thread_: posted work runs in its event loop.
    QObject context_;
};

} // namespace velloran::office
