#include "app/JobNotice.h"

#include "app/Application.h"
#include "util/FileLocations.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace velloran {
namespace {

constexpr char kNotificationService[] = "org.freedesktop.Notifications";
constexpr char kNotificationPath[] = "/org/freedesktop/Notifications";
constexpr char kNotificationInterface[] = "org.freedesktop.Notifications";
constexpr char kNotifyMethod[] = "Notify";
// The installed icon's theme name.
constexpr char kNotificationIcon[] = "velloran";
constexpr uint kNewNotification = 0;
// The service's own choice of how long it stays.
constexpr int kServiceTimeout = -1;
constexpr char kBusAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char kRuntimeBusName[] = "bus";

// A session bus is announced, or listens where the login made it; without
// either, the bus library would try to start one of its own.
bool SessionBusAnnounced()
{
    if (qEnvironmentVariableIsSet(kBusAddressVariable))
        return true;
    const QString runtime = RuntimeFolder();
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QLatin1String(kRuntimeBusName)));
}

} // namespace

bool InBackground(const QWidget &window)
{
    return window.isMinimized() || QGuiApplication::applicationState() != Qt::ApplicationActive;
}

void AlertFinishedJob(QWidget &window)
{
    QApplication::alert(&window);
}

void NotifyFinishedJob(const QString &headline, const QString &outputName)
{
    if (!SessionBusAnnounced())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QLatin1String(kNotificationService), QLatin1String(kNotificationPath), QLatin1String(kNotificationInterface),
        QLatin1String(kNotifyMethod));
    notify << QLatin1String(kApplicationTitle) << kNewNotification << QLatin1String(kNotificationIcon) << headline
           << QFileInfo(outputName).fileName() << QStringList() << QVariantMap() << kServiceTimeout;
    // Sent, not called: the answer is of no use, and waiting for it could
    // hold the window.
    QDBusConnection::sessionBus().send(notify);
}

} // namespace velloran
