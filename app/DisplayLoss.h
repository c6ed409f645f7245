#pragma once

// The display connection lost: the compositor or X server went away. Qt
// then says so and ends the process at once, from inside its platform
// plugin, with no event loop left to end the program as a closed window
// does. What it says is the last moment the program has: while a loss
// watch lives, its call runs then, once, on the user-interface thread,
// before Qt's message is printed. Needs a QGuiApplication.

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace velloran {

class DisplayLossWatch {
public:
    explicit DisplayLossWatch(std::function<void()> onLoss);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch &) = delete;
    DisplayLossWatch &operator=(const DisplayLossWatch &) = delete;

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Runs the call, the first time only, and then lets waiting threads go.
    void end();

    std::function<void()> onLoss_;
    QtMessageHandler previous_;
    std::atomic_bool lost_ = false;
    std::atomic_bool ended_ = false;
    std::atomic_bool done_ = false;
};

// Whether the connection to the display that the application's platform
// talks to has broken: the Wayland compositor has closed it, or the X
// connection has failed. False on other platforms.
bool DisplayConnectionLost();

} // namespace velloran
