// What the office started by the program may not have: more memory than its
// bound, or a disk with room for its profile. Each failure says which, and
// names the bound or the folder. And a failure dropped on purpose (the close
// after a deck was saved whole) leaves no line on standard error.

#include "tests/robustness/RobustnessSupport.h"

#include "convert/ConversionJob.h"
#include "platform/core/AppError.h"
#include "platform/core/KernelSizes.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/connection/OfficeStartFailure.h"
#include "tests/support/Processes.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace velloran::test {
namespace {

constexpr qint64 kDiskSize = 8 * 1024 * 1024;
// Far less than a new profile needs.
constexpr qint64 kFreeOnFullDisk = 16 * 1024;
constexpr int kSlides = 3;
const QString kDataLimitField = QStringLiteral("Max data size");
const char kCloseOperation[] = "Presentation.Close";
// How the office names its temporary folders.
const QString kOfficeTempPrefix = QStringLiteral("lu");
// What starts the line that keeps the office's own words of a failure.
const QString kOfficeWordsMark = office::messages::OfficeTextLogged.left(office::messages::OfficeTextLogged.indexOf(QStringLiteral("%s")));

// The soft limit of the process, as the kernel shows it.
QString limitOf(qint64 pid, const QString &field)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromLatin1(limits.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(field))
            return line.mid(field.size()).simplified().section(QLatin1Char(' '), 0, 0);
    }
    return {};
}

QProcessEnvironment environmentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    QProcessEnvironment environment;
    if (!file.open(QIODevice::ReadOnly))
        return environment;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}

// What work wrote to standard error, which is this program's again after it.
QString capturedStandardError(const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    work();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// An office of the case's own on settings: the message its start fails with.
std::optional<QString> startFailure(const office::OfficeSettings &settings)
{
    try {
        office::OfficeSession session(settings);
        office::OfficeApplicationServer(session).Connect();
    } catch (const AppError &error) {
        return error.message();
    }
    return std::nullopt;
}

office::OfficeSettings caseOffice(const QString &name, const QString &profileDir)
{
    office::OfficeSettings settings = jobOfficeSettings();
    settings.pipeName += QLatin1Char('-') + name;
    settings.profileDir = profileDir;
    return settings;
}

TEST(OfficeBounds, AFullDiskUnderTheProfileIsNamed)
{
    const QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    TmpfsMount disk(outside.path(), kDiskSize);
    if (!disk.error().isEmpty()) {
        VELLORAN_SKIP_OR_FAIL("cannot mount a small file system here (" << disk.error().toStdString() << ")");
    }
    const QString profile = QDir(outside.path()).filePath(QStringLiteral("office-profile"));
    ASSERT_TRUE(QDir().mkpath(profile));
    ASSERT_TRUE(disk.fillLeaving(kFreeOnFullDisk));

    const std::optional<QString> failure = startFailure(caseOffice(QStringLiteral("full"), profile));
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, formatMessage(office::messages::NoSpaceIn, {profile})) << failure->toStdString();
    expectNoOfficeLeftBehind();
}

// A bound the office cannot even start under: the failure names the
// memory and the bound, whichever way the office met it.
TEST(OfficeBounds, AnOfficeOutOfMemoryIsNamed)
{
    constexpr std::int64_t kTooLittle = 64LL * 1024 * 1024;
    const QTemporaryDir home;
    office::OfficeSettings settings = caseOffice(QStringLiteral("memory"), home.filePath(QStringLiteral("profile")));
    settings.dataLimit = kTooLittle;

    const std::optional<QString> failure = startFailure(settings);
    ASSERT_TRUE(failure);
    const QStringList named{
        office::detail::describeSignalEnd(SIGABRT, kTooLittle),
        office::detail::describeSignalEnd(SIGKILL, kTooLittle),
        formatMessage(office::messages::ConnectFailed,
                      {formatMessage(office::messages::OfficeMemoryRefused, {office::messages::Mebibytes(kTooLittle)})}),
    };
    EXPECT_TRUE(named.contains(*failure)) << failure->toStdString();
    EXPECT_TRUE(officesOnPipe(settings.pipeName).empty());
}

// Lowers this process's own data limit, as a user's ulimit does, for as long
// as it lives.
class LowerDataLimit {
public:
    explicit LowerDataLimit(std::int64_t limit)
    {
        ::getrlimit(RLIMIT_DATA, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(saved_.rlim_cur, static_cast<rlim_t>(limit));
        ::setrlimit(RLIMIT_DATA, &lowered);
    }
    ~LowerDataLimit() { ::setrlimit(RLIMIT_DATA, &saved_); }
    LowerDataLimit(const LowerDataLimit &) = delete;
    LowerDataLimit &operator=(const LowerDataLimit &) = delete;

private:
    rlimit saved_{};
};

// This process's data, in bytes.
std::int64_t ownDataSize()
{
    return KernelSizes(QStringLiteral("/proc/self/status")).value(QByteArrayLiteral("VmData"));
}

// A limit of the program's own below the bound stays the office's, and an
// office that dies names the bound it had, not the settings'.
TEST(OfficeBounds, TheProgramsLowerLimitIsTheOneNamed)
{
    // Room for the program's own work while the office starts; a sanitized
    // build's reserved memory is larger than the bound, and leaves it as is.
    constexpr std::int64_t kRoomToStart = 256LL * 1024 * 1024;
    const QTemporaryDir home;
    const office::OfficeSettings settings = caseOffice(QStringLiteral("lower"), home.filePath(QStringLiteral("profile")));
    const std::int64_t lower = ownDataSize() + kRoomToStart;
    const std::int64_t bound = std::min(lower, settings.dataLimit);
    office::OfficeSession session(settings);
    office::OfficeApplicationServer server(session);
    {
        const LowerDataLimit limit(lower);
        server.Connect();
    }
    const std::optional<qint64> office = session.status().startedProcessId();
    ASSERT_TRUE(office);
    EXPECT_EQ(limitOf(*office, kDataLimitField), QString::number(bound));

    ::kill(static_cast<pid_t>(*office), SIGKILL);
    ASSERT_TRUE(waitUntilProcessEnded(*office));
    try {
        server.application().get_Presentations().Open(soundDeck(kSlides), office::msoFalse, office::msoFalse, office::msoFalse);
        ADD_FAILURE() << "the deck opened on a killed office";
    } catch (const AppError &error) {
        const QString named = office::detail::describeSignalEnd(SIGKILL, bound);
        EXPECT_TRUE(error.message().contains(named)) << error.message().toStdString();
    }
}

// The office runs under its bound, with its temporary files in its own
// folder: what a killed one leaves there is gone at its next start, and
// nothing of it lies in the user's temporary folder.
TEST(OfficeBounds, TheOfficeRunsBoundAndTidy)
{
    const QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("pictures.ppt"));
    const QString temp = office::officeTempFolder(jobOfficeSettings());
    ASSERT_FALSE(convertLikeTheWindow(soundDeck(kSlides), output).error);
    const std::optional<qint64> office = jobOfficeProcess();
    ASSERT_TRUE(office);
    EXPECT_EQ(limitOf(*office, kDataLimitField), QString::number(office::kOfficeDataLimit));
    EXPECT_EQ(environmentOf(*office).value(QStringLiteral("TMPDIR")), temp);

    const QString leftOver = QDir(temp).filePath(QStringLiteral("lu1234abcd.tmp"));
    ASSERT_TRUE(QDir().mkpath(leftOver));
    killOffice();
    ASSERT_TRUE(QFile::remove(output));
    ASSERT_FALSE(convertLikeTheWindow(soundDeck(kSlides), output).error);
    EXPECT_FALSE(QFileInfo::exists(leftOver));
    // By the start of its name: the folders of this suite's own have random
    // letters that may hold the office's prefix too.
    const QStringList entries = folderEntries(QDir::tempPath());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const QString &entry) { return entry.startsWith(kOfficeTempPrefix); }), 0)
        << entries.join(QLatin1Char(' ')).toStdString();
}

// The office dies as the job closes the deck it has saved whole: the job
// succeeds, and the failed close, which does not count, leaves no line.
TEST(OfficeBounds, ADroppedCloseFailureLeavesNoLine)
{
    const QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("pictures.ppt"));
    const std::optional<qint64> office = [] {
        onJobOffice([](office::OfficeSession &session) { office::OfficeApplicationServer(session).Connect(); });
        return jobOfficeProcess();
    }();
    ASSERT_TRUE(office);
    int closes = 0;
    setJobOfficeHook([&](const char *operation) {
        // The first close is the source's, after the export; the second the
        // picture deck's, after its save.
        if (QLatin1String(operation) == QLatin1String(kCloseOperation) && ++closes == 2) {
            ::kill(static_cast<pid_t>(*office), SIGKILL);
            EXPECT_TRUE(waitUntilProcessEnded(*office));
        }
    });
    JobOutcome outcome;
    const QString lines = capturedStandardError([&] { outcome = convertLikeTheWindow(soundDeck(kSlides), output); });
    setJobOfficeHook({});
    EXPECT_FALSE(outcome.error) << outcome.error->toStdString();
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(lines.contains(kOfficeWordsMark)) << lines.toStdString();
    EXPECT_EQ(slideCountOf(output), kSlides);
}

} // namespace
} // namespace velloran::test
