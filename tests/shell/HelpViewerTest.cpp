// The help viewer, one per program: started by the help command as a
// process of ours, left be when asked again, reaped once it ends, and given
// the size that shows its contents pane. A stand-in counts the starts; the
// real viewer runs once on a display of the test's own.

#include "tests/shell/DesktopEnvironment.h"
#include "tests/shell/ElfFiles.h"
#include "tests/support/EventWait.h"
#include "tests/support/ModalCatcher.h"
#include "tests/support/SkipOrFail.h"

#include "util/FileLocations.h"
#include "util/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace velloran {
namespace {

using test::kEventWaitMs;
constexpr char kXvfb[] = "Xvfb";

QStringList lines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A process that is gone from the process table: ended and reaped, no zombie.
bool reaped(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Ends the running viewer as a user closing it would leave it, and waits
// until the viewer has seen its end.
bool endViewer(HelpViewer &viewer)
{
    const qint64 pid = viewer.viewerId();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    return QTest::qWaitFor([&] { return viewer.viewerId() == 0; }, kEventWaitMs);
}

class HelpViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::writeFile(helpFile_, "ITSF");
        ASSERT_EQ(::mkfifo(QFile::encodeName(test::desktopEnvironment().helpHold).constData(), 0600), 0);
    }
    void TearDown() override
    {
        QFile::remove(test::desktopEnvironment().helpHold);
        QFile::remove(test::desktopEnvironment().helpStarts);
        QDir(HelpViewerConfigFolder()).removeRecursively();
    }

    QTemporaryDir dir_;
    const QString helpFile_ = dir_.filePath(QStringLiteral("帮助 (1).chm"));
};

TEST_F(HelpViewerTest, ASecondRequestLeavesTheOpenViewerAndAnEndedOneIsReaped)
{
    const QString starts = test::desktopEnvironment().helpStarts;
    HelpViewer viewer;
    test::MessageBoxCatcher boxes;
    viewer.open(helpFile_);
    const qint64 first = viewer.viewerId();
    ASSERT_NE(first, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(starts).size() == 1; }, kEventWaitMs));
    viewer.open(helpFile_);
    EXPECT_EQ(viewer.viewerId(), first);

    ASSERT_TRUE(endViewer(viewer));
    EXPECT_TRUE(reaped(first));
    EXPECT_EQ(lines(starts).size(), 1) << "the second request started no viewer";

    viewer.open(helpFile_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(starts).size() == 2; }, kEventWaitMs));
    EXPECT_NE(viewer.viewerId(), first);
    const qint64 second = viewer.viewerId();
    ASSERT_TRUE(endViewer(viewer));
    EXPECT_TRUE(reaped(second));
    EXPECT_TRUE(boxes.boxes().empty());

    const QString configFolder = HelpViewerConfigFolder();
    EXPECT_EQ(lines(starts).front(), helpFile_ + QLatin1Char(' ') + configFolder);
}

// The viewer's settings hold a size with the contents pane beside the page;
// settings the viewer has stored since are its user's and stay.
TEST_F(HelpViewerTest, TheViewerOpensAtASizeThatShowsItsContents)
{
    const QString settingsFile = HelpViewerConfigFolder() + QStringLiteral("xchm.conf");
    for (const bool stored : {false, true}) {
        if (stored) {
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Position/width"), 500);
        }
        HelpViewer viewer;
        viewer.open(helpFile_);
        ASSERT_NE(viewer.viewerId(), 0);
        const QSettings settings(settingsFile, QSettings::IniFormat);
        const int width = settings.value(QStringLiteral("Position/width")).toInt();
        EXPECT_EQ(width, stored ? 500 : 960);
        EXPECT_GE(settings.value(QStringLiteral("Position/height")).toInt(), 600);
        EXPECT_GE(settings.value(QStringLiteral("Sash/leftMargin")).toInt(), 200);
        EXPECT_TRUE(settings.contains(QStringLiteral("Position/xOrig")))
            << "xchm reads no size without a place";
        EXPECT_EQ(QFile::permissions(HelpViewerConfigFolder()) & (QFile::ReadOther | QFile::ReadGroup), 0);
        ASSERT_TRUE(endViewer(viewer));
    }
}

// The real viewer on a display of the test's own: one process for two
// requests, none left once it has ended, and what it printed in its log.
TEST_F(HelpViewerTest, TheRealViewerRunsOnceAndIsReaped)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xchm")) || QStandardPaths::findExecutable(QLatin1String(kXvfb)).isEmpty()) {
        VELLORAN_SKIP_OR_FAIL("xchm or Xvfb is not installed");
    }
    QProcess display;
    display.start(QLatin1String(kXvfb), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    ASSERT_TRUE(display.waitForReadyRead(kEventWaitMs)) << "Xvfb gave no display";
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":" + display.readAllStandardOutput().trimmed());
    test::writeFile(test::desktopEnvironment().realHelpViewer, "");

    {
        HelpViewer viewer;
        test::MessageBoxCatcher boxes;
        viewer.open(helpFile_);
        const qint64 pid = viewer.viewerId();
        ASSERT_NE(pid, 0);
        viewer.open(helpFile_);
        EXPECT_EQ(viewer.viewerId(), pid);
        EXPECT_TRUE(boxes.boxes().empty());
        ASSERT_TRUE(endViewer(viewer));
        EXPECT_TRUE(reaped(pid));
    }
    EXPECT_TRUE(QFileInfo::exists(ProgramCacheFolder() + QStringLiteral("help-viewer.log")));

    QFile::remove(test::desktopEnvironment().realHelpViewer);
    qputenv("DISPLAY", savedDisplay);
    display.terminate();
    ASSERT_TRUE(display.waitForFinished(kEventWaitMs));
}

} // namespace
} // namespace velloran
