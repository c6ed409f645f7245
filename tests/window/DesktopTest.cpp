// The program on a desktop as a user meets it, each part real: on Wayland,
// under weston's headless backend, converting the deck it was started with
// and ending by a signal or with the compositor gone; and on X11 under a
// window manager, telling of a job that ended while its window was
// minimised, and ending by a signal while the box of a damaged settings
// file shows as it starts. Its buttons are pressed over the accessibility
// bus, as a headless display has no input devices.

#include "app/MainWindow.h"
#include "settings/ControlState.h"
#include "tests/support/Desktop.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/ProgramOffice.h"
#include "tests/support/Processes.h"
#include "tests/support/TestDecks.h"
#include "util/FileLocations.h"
#include "util/Files.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

using namespace velloran;

namespace {

const QString kProgram = QStringLiteral(VELLORAN_WINDOW_PROGRAM);
using test::kEventWaitMs;
constexpr int kDeckSlides = 3;
const QString kDeckName = QStringLiteral("季度 报告.pptx");
const QString kProposedOutput = QStringLiteral("季度 报告_图片版.ppt");
const QString kConvertButton = QStringLiteral("转换");
const QString kWaylandSocket = QStringLiteral("velloran-test");
const QString kOfficeTempPattern = QStringLiteral("lu*.tmp");
const QString kSettingsTurn = QStringLiteral("window_tests.lock");
const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr char kDemandsAttention[] = "_NET_WM_STATE_DEMANDS_ATTENTION";
constexpr char kDialogType[] = "_NET_WM_WINDOW_TYPE_DIALOG";

// The program, its office and the home they write in.
struct ProgramRun {
    test::ProgramHome home;
    QString deck;
    QString output;
    QProcessEnvironment environment;
    QProcess process;

    // The deck lies in the home.
    ProgramRun()
        : deck(test::makeDeck(home.folder("home"), kDeckName, kDeckSlides)),
          output(QDir(home.folder("home")).filePath(kProposedOutput)), environment(home.environment())
    {
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

    QString runtime() const { return home.folder("runtime"); }

    bool start()
    {
        process.setProcessEnvironment(environment);
        process.start(kProgram, {deck});
        return process.waitForStarted(kEventWaitMs);
    }

    // Waits until the whole output is in place: the office renames it there
    // once written.
    bool waitForOutput(QSignalSpy &outputFolderChanged)
    {
        while (!QFileInfo::exists(output)) {
            if (!outputFolderChanged.wait(kEventWaitMs))
                return false;
        }
        return true;
    }

    // Presses convert and waits for the output.
    bool convert(const test::SessionBus &bus)
    {
        QFileSystemWatcher folder({QFileInfo(output).path()});
        QSignalSpy changed(&folder, &QFileSystemWatcher::directoryChanged);
        return test::pressButton(bus, process.processId(), kConvertButton) && waitForOutput(changed);
    }

    // Where the program keeps its settings, in the home.
    QString settingsFile() const
    {
        return LocateFiles(QFileInfo(kProgram).path(), environment).settingsBase +
               QFileInfo(kProgram).completeBaseName() + QLatin1String(kSettingsFileExt);
    }

    QStringList officeTemporaries() const
    {
        return QDir(home.folder("tmp")).entryList({kOfficeTempPattern}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
};

struct StoredNames {
    QString source;
    QString output;
};

// What the program stored in the settings file, as a window restores it.
StoredNames storedNames(const QString &settingsFile)
{
    QLockFile settingsTurn(GetAppDir() + kSettingsTurn);
    settingsTurn.setStaleLockTime(0);
    settingsTurn.lock();
    QFile::remove(SettingsFileName());
    const TFrmwordtopdf window;
    RestoreAppSettings(settingsFile);
    return {window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->text(),
            window.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->text()};
}

enum class Ending { Terminated, CompositorGone };

struct WaylandCase {
    const char *label;
    bool converts;
    Ending ending;
};

void PrintTo(const WaylandCase &c, std::ostream *out)
{
    *out << c.label;
}

class OnWayland : public ::testing::TestWithParam<WaylandCase> {};

TEST_P(OnWayland, EndsWithTheNamesStoredAndNothingOfTheOfficeLeft)
{
    const WaylandCase &c = GetParam();
    ProgramRun run;
    const test::SessionBus bus(run.runtime());
    ASSERT_FALSE(bus.address().isEmpty());
    run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    test::Compositor weston(run.runtime(), kWaylandSocket);
    ASSERT_TRUE(weston.listening()) << weston.log().toStdString();
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    run.environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kWaylandSocket);

    const QString pipeName = test::pipeNameFor(run.environment);
    ASSERT_TRUE(run.start());
    // The window is up, watching its display, once its office listens.
    ASSERT_TRUE(test::waitForPipeFile(test::pipeFileOf(pipeName)));
    const std::vector<qint64> offices = test::officesOnPipe(pipeName);
    ASSERT_EQ(offices.size(), 1u);
    if (c.converts) {
        ASSERT_TRUE(run.convert(bus)) << run.process.readAllStandardError().toStdString();
    }

    if (c.ending == Ending::Terminated)
        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
    else
        ::kill(static_cast<pid_t>(weston.pid()), SIGKILL);
    ASSERT_TRUE(run.process.waitForFinished(kEventWaitMs));
    const std::string said = run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << said;
    if (c.ending == Ending::Terminated) {
        EXPECT_EQ(run.process.exitCode(), 0) << said;
    }
    EXPECT_TRUE(test::waitUntilProcessEnded(offices.front()));
    EXPECT_TRUE(run.officeTemporaries().isEmpty()) << run.officeTemporaries().join(QLatin1Char(' ')).toStdString() << said;
    EXPECT_FALSE(QFileInfo::exists(test::pipeFileOf(pipeName)));
    const StoredNames stored = storedNames(run.settingsFile());
    EXPECT_EQ(stored.source.toStdString(), run.deck.toStdString());
    EXPECT_EQ(stored.output.toStdString(), run.output.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Weston, OnWayland,
    ::testing::Values(WaylandCase{"ConvertedThenTerminated", true, Ending::Terminated},
                      WaylandCase{"CompositorGoneWhileWaiting", false, Ending::CompositorGone},
                      WaylandCase{"CompositorGoneAfterAConversion", true, Ending::CompositorGone}),
    [](const ::testing::TestParamInfo<WaylandCase> &info) { return std::string(info.param.label); });

// The window started on a damaged settings file says so in a box before it
// appears. A request to end while that box is open ends the program as a
// closed window does: the names are stored, and no office is left.
struct StartUpEndCase {
    const char *label;
    int signalNumber;
};

void PrintTo(const StartUpEndCase &c, std::ostream *out)
{
    *out << c.label;
}

class EndDuringTheStartUpBox : public ::testing::TestWithParam<StartUpEndCase> {};

TEST_P(EndDuringTheStartUpBox, EndsAsAClosedWindowWithTheNamesStored)
{
    ProgramRun run;
    test::ManagedDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.environment.insert(QStringLiteral("DISPLAY"), display.name());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(run.settingsFile()).path()));
    QFile damaged(run.settingsFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.close();

    ASSERT_TRUE(run.start());
    // The first window the program shows is the box; the main window comes
    // only after it.
    const std::optional<xcb_window_t> box = display.clientOf(run.process.processId());
    ASSERT_TRUE(box);
    EXPECT_TRUE(display.hasType(*box, kDialogType));
    ::kill(static_cast<pid_t>(run.process.processId()), GetParam().signalNumber);
    ASSERT_TRUE(run.process.waitForFinished(kEventWaitMs));
    const std::string said = run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(run.process.exitCode(), 0) << said;
    const StoredNames stored = storedNames(run.settingsFile());
    EXPECT_EQ(stored.source.toStdString(), run.deck.toStdString());
    EXPECT_EQ(stored.output.toStdString(), run.output.toStdString());
    EXPECT_TRUE(test::processesMentioning(run.home.folder("cache")).empty());
    EXPECT_TRUE(run.officeTemporaries().isEmpty()) << run.officeTemporaries().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndDuringTheStartUpBox,
    ::testing::Values(StartUpEndCase{"Terminate", SIGTERM}, StartUpEndCase{"Interrupt", SIGINT},
                      StartUpEndCase{"HangUp", SIGHUP}),
    [](const ::testing::TestParamInfo<StartUpEndCase> &info) { return std::string(info.param.label); });

// The desktop's notification service, as far as a program sees it.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    using QObject::QObject;
signals:
    void notified(const QString &summary, const QString &body);
public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        emit notified(summary, body);
        return ++lastId_;
    }

private:
    uint lastId_ = 0;
};

// Everything the bus delivered to the connection before now has been
// handled: a call to the bus itself comes back after it.
bool handledAllDelivered(const QDBusConnection &connection)
{
    QDBusPendingCallWatcher answer(connection.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"))));
    QSignalSpy finished(&answer, &QDBusPendingCallWatcher::finished);
    return answer.isFinished() || finished.wait(kEventWaitMs);
}

struct BackgroundCase {
    const char *label;
    bool serviceRuns;
};

void PrintTo(const BackgroundCase &c, std::ostream *out)
{
    *out << c.label;
}

class JobInBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(JobInBackground, AsksForAttentionAndNotifiesOnceWhereAServiceRuns)
{
    const BackgroundCase &c = GetParam();
    ProgramRun run;
    const test::SessionBus bus(run.runtime());
    ASSERT_FALSE(bus.address().isEmpty());
    run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString serviceConnection = QStringLiteral("notifications");
    QDBusConnection service = bus.connect(serviceConnection);
    NotificationService notifications;
    QSignalSpy notified(&notifications, &NotificationService::notified);
    if (c.serviceRuns) {
        ASSERT_TRUE(service.registerObject(kNotificationPath, &notifications, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(kNotificationService));
    }
    test::ManagedDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.environment.insert(QStringLiteral("DISPLAY"), display.name());

    const QString pipeName = test::pipeNameFor(run.environment);
    ASSERT_TRUE(run.start());
    const std::optional<xcb_window_t> window = display.clientOf(run.process.processId());
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitForPipeFile(test::pipeFileOf(pipeName)));
    const std::vector<qint64> offices = test::officesOnPipe(pipeName);
    ASSERT_EQ(offices.size(), 1u);
    // The user minimises the window while the job runs; the office is held
    // meanwhile, so that the job surely ends after it. Minimised before the
    // job, the window would come back with its progress window.
    QFileSystemWatcher outputFolder({QFileInfo(run.output).path()});
    QSignalSpy outputFolderChanged(&outputFolder, &QFileSystemWatcher::directoryChanged);
    ::kill(static_cast<pid_t>(offices.front()), SIGSTOP);
    const bool pressed = test::pressButton(bus, run.process.processId(), kConvertButton);
    const bool progressShown = pressed && display.clientOf(run.process.processId(), *window);
    const bool minimised = progressShown && display.minimise(*window);
    ::kill(static_cast<pid_t>(offices.front()), SIGCONT);
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(progressShown);
    ASSERT_TRUE(minimised);
    ASSERT_TRUE(run.waitForOutput(outputFolderChanged)) << run.process.readAllStandardError().toStdString();
    EXPECT_TRUE(display.waitForState(*window, kDemandsAttention));
    if (c.serviceRuns) {
        EXPECT_TRUE(!notified.isEmpty() || notified.wait(kEventWaitMs));
    }

    ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
    ASSERT_TRUE(run.process.waitForFinished(kEventWaitMs));
    EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
    ASSERT_TRUE(handledAllDelivered(service));
    if (c.serviceRuns) {
        ASSERT_EQ(notified.size(), 1);
        EXPECT_EQ(notified.front().at(0).toString(), QStringLiteral("已转换 %1/%1 张幻灯片").arg(kDeckSlides));
        EXPECT_EQ(notified.front().at(1).toString(), kProposedOutput);
    }
    service.unregisterService(kNotificationService);
    QDBusConnection::disconnectFromBus(serviceConnection);
}

INSTANTIATE_TEST_SUITE_P(Openbox, JobInBackground,
    ::testing::Values(BackgroundCase{"WithANotificationService", true},
                      BackgroundCase{"WithoutOne", false}),
    [](const ::testing::TestParamInfo<BackgroundCase> &info) { return std::string(info.param.label); });

} // namespace

#include "DesktopTest.moc"
