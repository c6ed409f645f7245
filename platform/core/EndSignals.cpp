/*
 * Passes a signal from its handler to the event loop through a pipe. The handler sets a flag and
 * writes one byte; the notifier on the read end then calls onPipe, which restores the default
 * actions and emits received. The pipe and flag are global because a handler has no object to work
 * with.
 */
#include "platform/core/EndSignals.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velloran {

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<bool> signalArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onEndSignal(int)
{
    signalArrived = true;
    const char byte = 1;
    // The result is ignored: if the non-blocking pipe is full, bytes already in it will wake the
    // notifier.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SA_RESETHAND: the handler runs once, so a second signal of the same kind
// ends the program even while its event loop is busy.
void installHandler(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

EndSignals::EndSignals(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent), signalNumbers_(signalNumbers)
{
    // Clears what an earlier instance left behind, before a handler can set it again.
    signalArrived = false;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &EndSignals::onPipe);
    for (const int signalNumber : signalNumbers_)
        installHandler(signalNumber, onEndSignal, SA_RESTART | SA_RESETHAND);
}

EndSignals::~EndSignals()
{
    // Handlers go first, so that none writes to a descriptor closed below.
    restoreDefaults();
    notifier_.reset();
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void EndSignals::onPipe()
{
    char buffer[16];
    // Empties the pipe, as leftover bytes would activate the notifier again; O_NONBLOCK makes the
    // last read fail instead of waiting.
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    restoreDefaults();
    if (received_)
        return;
    received_ = true;
    emit received();
}

bool EndSignals::arrived()
{
    return signalArrived;
}

void EndSignals::restoreDefaults() const
{
    for (const int signalNumber : signalNumbers_)
        installHandler(signalNumber, SIG_DFL, 0);
}

} // namespace velloran
