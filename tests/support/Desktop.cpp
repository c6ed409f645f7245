/*
 * Gives tests a desktop of their own: a private session bus, a headless Wayland compositor, or an
 * X display with a window manager, plus ways to find, minimise and inspect windows and to press a
 * button by its accessible name. Each constructor starts its processes and returns early when one
 * fails to come up, without throwing, so the state it leaves tells whether it worked. Waiting
 * follows one pattern: subscribe to changes, look at the current state, then wait for a change and
 * look again. A single wait is limited by kEventWaitMs, but that limit starts anew with each
 * change.
 */
#include "tests/support/Desktop.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace velloran::test {
namespace {

const QString kRuntimeVariable = QStringLiteral("XDG_RUNTIME_DIR");
const QString kDisplayVariable = QStringLiteral("DISPLAY");
const QString kWaylandVariable = QStringLiteral("WAYLAND_DISPLAY");
const QString kBusFile = QStringLiteral("bus");
// With the folder and kBusFile this makes an address such as unix:path=/tmp/run/bus.
const QString kBusPrefix = QStringLiteral("unix:path=");
// Weston names its backends by a short name since its twelfth release.
constexpr int kShortBackendNamesSince = 12;
const QString kOldHeadlessBackend = QStringLiteral("--backend=headless-backend.so");
const QString kHeadlessBackend = QStringLiteral("--backend=headless");
// Openbox minimises a window asked so by a client message with this state.
constexpr uint32_t kIconicState = 3;
// Counted in units of four bytes, as X does for property lengths: up to 1024 atoms, windows or
// numbers are read, and longer lists are cut there.
constexpr uint32_t kWholeProperty = 1024;

// Serves as both the service name and the interface name in the GetAddress call.
const QString kA11yLauncher = QStringLiteral("org.a11y.Bus");
const QString kA11yLauncherPath = QStringLiteral("/org/a11y/bus");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint kPushButtonRole = 43;
constexpr int kPressAction = 0;

int westonRelease()
{
    QProcess version;
    version.start(QStringLiteral("weston"), {QStringLiteral("--version")});
    version.waitForFinished(kEventWaitMs);
    // "weston 10.0.1"
    const QString words = QString::fromLatin1(version.readAllStandardOutput()).trimmed();
    // The second word, "10.0.1", is cut at its first dot and gives 10. If Weston cannot be run the
    // text is empty and the result is 0, which counts as an old release.
    return words.section(QLatin1Char(' '), 1).section(QLatin1Char('.'), 0, 0).toInt();
}

// Waits for a line on the process's standard output.
QString firstLine(QProcess &process)
{
    // readyRead may come with only part of a line, so the test is repeated. The result is empty
    // when the process ends or stays silent for the whole wait, and callers take that as a failed
    // start.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kEventWaitMs))
            return {};
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

// Started so that it ends with the test, even with a test killed for its
// time.
void startTied(QProcess &process, const QString &program, const QStringList &arguments)
{
    // Runs in the child between fork and exec, and the setting outlasts the exec. The kernel then
    // sends SIGTERM when the thread that started the child ends, even if no destructor gets to
    // run. It must be set before start().
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(program, arguments);
}

void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks with SIGTERM so that the program can clean up after itself, and waits so that it is
    // normally gone before whatever it depends on is taken down.
    process.terminate();
    process.waitForFinished(kEventWaitMs);
}

// Registry and program events that the tree of accessible objects changed.
class TreeChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // QSignalSpy can wait only for a signal, so the D-Bus event is passed on as one.
    void changed();
public slots:
    // Takes no arguments although the event carries some; Qt lets a slot leave them out.
    // pressButton connects it by name, so a new name must be changed there too.
    void onChange() { emit changed(); }
};

// Both parts are needed to reach an object, since a child may belong to another service than its
// parent.
struct Accessible {
    QString service;
    QString path;
};

std::vector<Accessible> childrenOf(const QDBusConnection &bus, const Accessible &parent)
{
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(parent.service, parent.path, kAccessible, QStringLiteral("GetChildren")),
        QDBus::Block, kEventWaitMs);
    std::vector<Accessible> children;
    // An error counts as having no children, so a program that vanishes during a search does not
    // stop it.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    // The reply is an array of structures, each a service name and an object path. They must be
    // unpacked in exactly this nesting.
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        children.push_back({service, path.path()});
    }
    list.endArray();
    return children;
}

QVariant callOn(const QDBusConnection &bus, const Accessible &object, const QString &interface, const QString &method,
                const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kEventWaitMs);
    // Just the first value of the reply is handed on; a reply without values gives an invalid
    // QVariant, which converts to 0, false or an empty string.
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().front();
}

QString nameOf(const QDBusConnection &bus, const Accessible &object)
{
    // Get wraps the property in a D-Bus variant, so the value is unwrapped twice before it is a
    // string.
    return callOn(bus, object, kProperties, QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")})
        .value<QDBusVariant>()
        .variant()
        .toString();
}

std::optional<Accessible> findButton(const QDBusConnection &bus, const Accessible &from, const QString &name)
{
    // Searches depth first and tests a child before its own children; the starting object itself
    // is not tested. Each step is a blocking call on the bus, so large trees take time.
    for (const Accessible &child : childrenOf(bus, from)) {
        // The role is asked first, so the name is fetched only for push buttons, and a label with
        // the same text does not match.
        if (callOn(bus, child, kAccessible, QStringLiteral("GetRole")).toUInt() == kPushButtonRole &&
            nameOf(bus, child) == name)
            return child;
        if (std::optional<Accessible> found = findButton(bus, child, name))
            return found;
    }
    return std::nullopt;
}

// The program's button, once the program has joined the registry with it.
std::optional<Accessible> buttonOf(const QDBusConnection &bus, qint64 pid, const QString &name)
{
    // The children of the registry's root are the programs that have joined it.
    for (const Accessible &application : childrenOf(bus, {kRegistry, kRootPath})) {
        // The bus knows which process owns a connection, so a button of the same name in another
        // program is not taken. The first service with the right process decides, even if it has
        // no such button yet.
        if (bus.interface()->servicePid(application.service).value() == pid)
            return findButton(bus, application, name);
    }
    return std::nullopt;
}

} // namespace

SessionBus::SessionBus(const QString &runtimeFolder)
{
    // The services it starts on demand keep their sockets there too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRuntimeVariable, runtimeFolder);
    daemon_.setProcessEnvironment(environment);
    // With --nofork the daemon stays the process that QProcess started, so end() and the death
    // signal reach it. --print-address writes the line that firstLine reads below.
    startTied(daemon_, QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
               QStringLiteral("--address=") + kBusPrefix + QDir(runtimeFolder).filePath(kBusFile)});
    if (daemon_.waitForStarted(kEventWaitMs))
        address_ = firstLine(daemon_);
}

SessionBus::~SessionBus()
{
    end(daemon_);
}

QDBusConnection SessionBus::connect(const QString &connectionName) const
{
    // Qt keeps the connection under its name until disconnectFromBus is called with it, so the
    // caller has to do that, as pressButton does.
    return QDBusConnection::connectToBus(address_, connectionName);
}

Compositor::Compositor(const QString &runtimeFolder, const QString &socketName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRuntimeVariable, runtimeFolder);
    // Without these two variables Weston sees no outer display of the person running the tests.
    environment.remove(kDisplayVariable);
    environment.remove(kWaylandVariable);
    weston_.setProcessEnvironment(environment);
    // Release 10 gets headless-backend.so, release 12 and later get headless.
    const QString backend = westonRelease() >= kShortBackendNamesSince ? kHeadlessBackend : kOldHeadlessBackend;
    const QString socket = QDir(runtimeFolder).filePath(socketName);
    // Set up before Weston starts, so that the socket's appearance cannot slip by before anyone is
    // watching.
    QFileSystemWatcher folder({runtimeFolder});
    QSignalSpy changed(&folder, &QFileSystemWatcher::directoryChanged);
    startTied(weston_, QStringLiteral("weston"),
              {backend, QStringLiteral("--socket=") + socketName, QStringLiteral("--no-config"),
               QStringLiteral("--idle-time=0"), QStringLiteral("--use-pixman")});
    if (!weston_.waitForStarted(kEventWaitMs))
        return;
    // Weston binds its socket and listens on it in one go.
    while (!QFileInfo::exists(socket) && weston_.state() == QProcess::Running) {
        // Any change in the folder wakes this, not just the socket, so the loop looks for the file
        // again.
        if (!changed.wait(kEventWaitMs))
            return;
    }
    // Checked again because the loop also ends when Weston exits, and then there may be no socket.
    listening_ = QFileInfo::exists(socket);
}

Compositor::~Compositor()
{
    end(weston_);
}

ManagedDisplay::ManagedDisplay()
{
    // Xvfb writes the display's number to that descriptor once it accepts
    // clients.
    startTied(server_, QStringLiteral("Xvfb"),
              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(kEventWaitMs))
        return;
    // Descriptor 1 is standard output, so the number arrives as an ordinary line. The line is also
    // the sign that the server is ready for the connection below.
    const QString number = firstLine(server_);
    if (number.isEmpty())
        return;
    // The number 3 becomes the display name ":3".
    const QString display = QLatin1Char(':') + number;
    connection_.reset(xcb_connect(display.toLatin1().constData(), nullptr));
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(connection_.get()))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    // Must come before Openbox starts, or the property it sets on the root could change with no
    // event sent here. clientOf relies on this subscription as well.
    watch(root);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kDisplayVariable, display);
    windowManager_.setProcessEnvironment(environment);
    startTied(windowManager_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(kEventWaitMs))
        return;
    // It names its check window on the root once it manages the screen.
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    for (;;) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_.get(),
                                   xcb_get_property(connection_.get(), 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        // The property is read before waiting, so it does not matter if Openbox was faster than
        // this loop.
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            break;
        if (!nextPropertyChange(root))
            return;
    }
    // Set last: the display gets its name only once the window manager is running.
    name_ = display;
}

ManagedDisplay::~ManagedDisplay()
{
    // The reverse of the start: the window manager and this connection are both clients of the
    // server, so the server goes last.
    end(windowManager_);
    connection_.reset();
    end(server_);
}

xcb_atom_t ManagedDisplay::atom(const char *name) const
{
    // The 0 asks the server to create an atom it does not know yet, so a name can be looked up
    // before any program has used it. Each call is a round trip to the server.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection_.get(), xcb_intern_atom(connection_.get(), 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void ManagedDisplay::watch(xcb_window_t window)
{
    // Replaces the events this connection had chosen for the window, and leaves the choices of
    // other clients such as Openbox alone.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_.get(), window, XCB_CW_EVENT_MASK, &events);
    // Requests are buffered, and one without a reply would otherwise stay here until something
    // else is sent.
    xcb_flush(connection_.get());
}

bool ManagedDisplay::nextPropertyChange(xcb_window_t window)
{
    // Sends what is still buffered, since the awaited change may depend on a request that has not
    // left yet.
    xcb_flush(connection_.get());
    const QDeadlineTimer deadline(kEventWaitMs);
    while (!deadline.hasExpired()) {
        // The queue is emptied before polling: XCB may have read events from the socket while it
        // fetched a reply, and poll() would not report those. Events for other windows are dropped
        // on the way.
        while (const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{
                   xcb_poll_for_event(connection_.get()), &std::free}) {
            // The top bit marks events sent by another client and is masked out before the type is
            // compared. Which property changed is not checked, so callers read theirs again.
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->window == window)
                return true;
        }
        // The time left shrinks with each round, so unrelated events cannot stretch this call past
        // its deadline. Both a timeout and a poll error count as no change.
        pollfd display{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
        if (::poll(&display, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            return false;
    }
    return false;
}

namespace {

// Reads a property as a list of Value, which must match the property's item size; the callers here
// use 32-bit types. A missing property, another type than the one asked for, or a failed request
// gives an empty list.
template <typename Value>
std::vector<Value> propertyValues(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                  xcb_atom_t type)
{
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, kWholeProperty),
                               nullptr),
        &std::free);
    if (!reply)
        return {};
    const auto *values = static_cast<const Value *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes of uint32_t make 3 values. The copy is needed because the
    // reply is freed on return.
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(Value)};
}

} // namespace

std::optional<xcb_window_t> ManagedDisplay::clientOf(qint64 pid, xcb_window_t other)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    // A change that arrives between reading the list and waiting is kept in the event queue, so it
    // is not missed.
    for (;;) {
        for (xcb_window_t client :
             propertyValues<xcb_window_t>(connection(), root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            const auto owner = propertyValues<uint32_t>(connection(), client, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            // Skipping the other window makes it possible to find a second window of the same
            // process, such as a dialog beside the main window.
            if (client != other && !owner.empty() && owner.front() == pid)
                return client;
        }
        if (!nextPropertyChange(root))
            return std::nullopt;
    }
}

bool ManagedDisplay::minimise(xcb_window_t window)
{
    // Watched before the request goes out, so that the answer to it brings an event.
    watch(window);
    const xcb_atom_t changeState = atom("WM_CHANGE_STATE");
    const xcb_atom_t state = atom("WM_STATE");
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = changeState;
    request.data.data32[0] = kIconicState;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    // The request goes to the root window, where the window manager listens with these masks,
    // while request.window names the window meant. Reading the property below sends it off.
    xcb_send_event(connection_.get(), 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    for (;;) {
        // The type of WM_STATE is WM_STATE itself, so the same atom is given twice. Its first
        // value is the state; a window that is already minimised returns true in the first round.
        const auto current = propertyValues<uint32_t>(connection(), window, state, state);
        if (!current.empty() && current.front() == kIconicState)
            return true;
        if (!nextPropertyChange(window))
            return false;
    }
}

bool ManagedDisplay::hasType(xcb_window_t window, const char *type) const
{
    // A window may list several types in order of preference, and a match at any place counts.
    // This looks once and does not wait.
    const auto types = propertyValues<xcb_atom_t>(connection(), window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    return std::find(types.begin(), types.end(), atom(type)) != types.end();
}

bool ManagedDisplay::waitForState(xcb_window_t window, const char *state)
{
    // Subscribing comes before the first look, so a state set in between still wakes the loop. A
    // state that is already there returns at once.
    watch(window);
    const xcb_atom_t wanted = atom(state);
    for (;;) {
        const auto states = propertyValues<xcb_atom_t>(connection(), window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        if (std::find(states.begin(), states.end(), wanted) != states.end())
            return true;
        if (!nextPropertyChange(window))
            return false;
    }
}

bool pressButton(const SessionBus &bus, qint64 pid, const QString &name)
{
    // The process id keeps the names apart when several programs are driven. The name is used
    // twice in turn, for the session bus and then for the accessibility bus.
    const QString connectionName = QStringLiteral("accessibility-%1").arg(pid);
    // Accessible objects live on a bus of their own, and the session bus only tells its address.
    const QDBusMessage reply = bus.connect(connectionName).call(
        QDBusMessage::createMethodCall(kA11yLauncher, kA11yLauncherPath, kA11yLauncher, QStringLiteral("GetAddress")),
        QDBus::Block, kEventWaitMs);
    // Frees the name, as connectToBus would otherwise hand back the existing session bus
    // connection below.
    QDBusConnection::disconnectFromBus(connectionName);
    if (reply.arguments().isEmpty())
        return false;
    bool pressed = false;
    {
        // The connection and its listeners live in this inner block so that they are gone before
        // the name is disconnected below.
        const QDBusConnection accessibility =
            QDBusConnection::connectToBus(reply.arguments().front().toString(), connectionName);
        // The registry says when a program joins, and the program when its
        // windows change.
        TreeChanges changes;
        QSignalSpy changed(&changes, &TreeChanges::changed);
        // connect() is not const, so it is called on a copy, which shares the same underlying
        // connection. The empty service name accepts the event from any sender, as the program's
        // own bus name is not known yet.
        QDBusConnection(accessibility)
            .connect(QString(), kRootPath, kObjectEvents, QStringLiteral("ChildrenChanged"), &changes,
                     SLOT(onChange()));
        std::optional<Accessible> button;
        // Each change leads to a fresh search from the registry down, as the button may belong to
        // a program or window that has just appeared. An event that comes during a search is
        // delivered in the next wait.
        while (!(button = buttonOf(accessibility, pid, name))) {
            if (!changed.wait(kEventWaitMs))
                break;
        }
        // Without a button no action is called and the result is false.
        pressed = button &&
                  callOn(accessibility, *button, kAction, QStringLiteral("DoAction"), {kPressAction}).toBool();
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return pressed;
}

} // namespace velloran::test

#include "Desktop.moc"
