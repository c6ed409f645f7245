#pragma once

// The parts of a desktop session that a test starts for a program it runs:
// a session bus, a Wayland compositor or an X server with a window manager,
// and the accessibility bus through which it presses the program's buttons
// as an assistive technology does, since a headless display has no input
// devices. Each lives in a runtime folder of the test's own and ends, by its
// own pid, when its object goes.

#include "tests/support/EventWait.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace velloran::test {

// A dbus-daemon with the session bus's configuration, listening where a
// login's does: the runtime folder's "bus".
class SessionBus {
public:
    explicit SessionBus(const QString &runtimeFolder);
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Empty when the daemon did not start.
    QString address() const { return address_; }
    // A connection of the test's own, under a name of its own.
    QDBusConnection connect(const QString &connectionName) const;

private:
    QProcess daemon_;
    QString address_;
};

// Weston on its headless backend, listening on socketName in the runtime
// folder. Pixman renders when shots are wanted; otherwise nothing is drawn.
class Compositor {
public:
    Compositor(const QString &runtimeFolder, const QString &socketName);
    ~Compositor();
    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;

    // Whether its socket is there to connect to.
    bool listening() const { return listening_; }
    qint64 pid() const { return weston_.processId(); }
    QString log() { return QString::fromLocal8Bit(weston_.readAllStandardError()); }

private:
    QProcess weston_;
    bool listening_ = false;
};

// Xvfb with openbox on it: the display a program's windows are managed on.
class ManagedDisplay {
public:
    ManagedDisplay();
    ~ManagedDisplay();
    ManagedDisplay(const ManagedDisplay &) = delete;
    ManagedDisplay &operator=(const ManagedDisplay &) = delete;

    // Empty until the window manager runs on it.
    QString name() const { return name_; }
    xcb_connection_t *connection() const { return connection_.get(); }

    // The first window of the process's that the window manager manages,
    // other than the one named.
    std::optional<xcb_window_t> clientOf(qint64 pid, xcb_window_t other = XCB_WINDOW_NONE);
    // Asks the window manager to minimise the window, as a task bar does,
    // and waits until it has.
    bool minimise(xcb_window_t window);
    // Waits until the window's _NET_WM_STATE holds the state named.
    bool waitForState(xcb_window_t window, const char *state);
    // Whether the window's _NET_WM_WINDOW_TYPE holds the type named.
    bool hasType(xcb_window_t window, const char *type) const;

private:
    xcb_atom_t atom(const char *name) const;
    // Waits for the next property change on the window.
    bool nextPropertyChange(xcb_window_t window);
    void watch(xcb_window_t window);

    QProcess server_;
    QProcess windowManager_;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_{nullptr, &xcb_disconnect};
    QString name_;
};

// The program started with pid has joined the session's accessibility bus
// with its windows; waits for that, and presses its push button named name.
bool pressButton(const SessionBus &bus, qint64 pid, const QString &name);

} // namespace velloran::test
