#include "app/DisplayLoss.h"

#include "platform/office/OfficeThread.h"
#include "util/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstring>
#include <string_view>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace velloran {
namespace {

constexpr char kWaylandPlatform[] = "wayland";
constexpr char kX11Platform[] = "xcb";
constexpr char kWaylandDisplayVariable[] = "WAYLAND_DISPLAY";
constexpr char kDefaultWaylandDisplay[] = "wayland-0";
constexpr char kOwnDescriptors[] = "/proc/self/fd";

DisplayLossWatch *activeWatch = nullptr;

// The compositor's socket, as the Wayland client library finds it.
QString WaylandSocket()
{
    QString name = qEnvironmentVariable(kWaylandDisplayVariable, QLatin1String(kDefaultWaylandDisplay));
    if (QDir::isAbsolutePath(name))
        return name;
    return QDir(RuntimeFolder()).filePath(name);
}

// Whether the socket is connected to the address at path.
bool ConnectedTo(int descriptor, const QByteArray &path)
{
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sun_family != AF_UNIX)
        return false;
    const std::size_t pathLength = length - offsetof(sockaddr_un, sun_path);
    return std::string_view(peer.sun_path, ::strnlen(peer.sun_path, pathLength)) == path.toStdString();
}

// Whether the other end has closed the socket. Asked of the socket's state,
// not of what it holds: events the compositor sent before it went may still
// wait unread while Qt, writing, has already met the broken connection.
bool ClosedByPeer(int descriptor)
{
    pollfd socket{descriptor, POLLRDHUP, 0};
    return ::poll(&socket, 1, 0) > 0 && (socket.revents & (POLLHUP | POLLRDHUP)) != 0;
}

// Qt's own connection to the compositor, found among the process's
// sockets by the address it is connected to, has been closed by it.
bool CompositorGone()
{
    const QByteArray socketPath = QFile::encodeName(WaylandSocket());
    const QStringList descriptors = QDir(QLatin1String(kOwnDescriptors)).entryList(QDir::Files | QDir::System);
    for (const QString &entry : descriptors) {
        bool numeric = false;
        const int descriptor = entry.toInt(&numeric);
        if (numeric && ConnectedTo(descriptor, socketPath) && ClosedByPeer(descriptor))
            return true;
    }
    return false;
}

bool X11ConnectionFailed()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
}

} // namespace

bool DisplayConnectionLost()
{
    if (!qGuiApp)
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String(kWaylandPlatform))
        return CompositorGone();
    if (platform == QLatin1String(kX11Platform))
        return X11ConnectionFailed();
    return false;
}

DisplayLossWatch::DisplayLossWatch(std::function<void()> onLoss) : onLoss_(std::move(onLoss))
{
    activeWatch = this;
    previous_ = qInstallMessageHandler(&DisplayLossWatch::handleMessage);
}

DisplayLossWatch::~DisplayLossWatch()
{
    qInstallMessageHandler(previous_);
    activeWatch = nullptr;
}

// Qt warns of the broken connection from each thread that meets it (the
// user-interface thread, and the one of its platform plugin that reads the
// display) and ends the process as it returns. The call runs once, on the
// user-interface thread: a reading thread hands it over and waits, and the
// user-interface thread, warned itself meanwhile, runs it then and there,
// since it will not return to its event loop; a reading thread that meets
// the loss while that runs waits for its end. An office thread's messages
// pass, as the call waits for the office threads to end; so do the end's own.
void DisplayLossWatch::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    DisplayLossWatch *watch = activeWatch;
    QThread *const thread = QThread::currentThread();
    const bool serious = type != QtDebugMsg && type != QtInfoMsg;
    if (watch && serious && thread->objectName() != QLatin1String(office::kOfficeThreadName)) {
        const bool lost = watch->lost_ || DisplayConnectionLost();
        if (lost && thread == qGuiApp->thread()) {
            watch->lost_ = true;
            watch->end();
        } else if (lost && !watch->lost_.exchange(true)) {
            QMetaObject::invokeMethod(qGuiApp, [watch] { watch->end(); }, Qt::BlockingQueuedConnection);
        } else if (lost) {
            // The user-interface thread met the loss too and is ending the
            // program: Qt would end the process under it as this returns.
            watch->done_.wait(false);
        }
    }
    if (watch && watch->previous_)
        watch->previous_(type, context, message);
}

void DisplayLossWatch::end()
{
    if (!ended_.exchange(true))
        onLoss_();
    done_ = true;
    done_.notify_all();
}

} // namespace velloran
