// The office started as the window opens: the window goes on while it starts,
// a conversion pressed before it answers waits for that same office, and a
// failed start shows only with the conversion that needs the office.

#include "tests/support/EventWait.h"
#include "tests/support/ModalCatcher.h"
#include "tests/support/Processes.h"
#include "tests/support/TestDecks.h"
#include "tests/support/WindowConversion.h"

#include "app/MainWindow.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "settings/ControlState.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace velloran {
namespace {

using namespace std::chrono_literals;

using test::kEventWaitMs;
constexpr auto kTickInterval = 10ms;
constexpr int kDeckSlides = 3;

// The processes whose command line accepts connections on the pipe.
std::set<qint64> officesOnPipe(const QString &pipeName)
{
    const std::vector<qint64> offices = test::officesOnPipe(pipeName);
    return {offices.begin(), offices.end()};
}

// What happens to the window while the office is being connected to: timer
// ticks, paint events, the convert button's state and the offices seen.
class ConnectingWatch : public QObject {
public:
    explicit ConnectingWatch(TFrmwordtopdf &window) : window_(window), convert_(window.findChild<QPushButton *>(QStringLiteral("btnexp")))
    {
        window_.installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(kTickInterval);
    }

    int ticks = 0;
    int paints = 0;
    int ticksWithConvertEnabled = 0;
    std::set<qint64> offices;
    size_t mostOfficesAtOnce = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && window_.officeThread().status().connectionPending())
            ++paints;
        return false;
    }

private:
    void tick()
    {
        if (!window_.officeThread().status().connectionPending())
            return;
        ++ticks;
        if (convert_->isEnabled())
            ++ticksWithConvertEnabled;
        const std::set<qint64> now = officesOnPipe(office::defaultOfficeSettings().pipeName);
        mostOfficesAtOnce = std::max(mostOfficesAtOnce, now.size());
        offices.insert(now.begin(), now.end());
        window_.update();
    }

    TFrmwordtopdf &window_;
    QPushButton *convert_;
    QTimer timer_;
};

class EarlyOffice : public testing::Test {
protected:
    void SetUp() override
    {
        removeSettings();
        // A profile the office has set up before, as after the program's
        // first run, so that one office process serves the whole start.
        office::OfficeSession session;
        office::OfficeApplicationServer(session).Connect();
        deck_ = test::makeDeck(folder_.path(), QStringLiteral("deck.ppt"), kDeckSlides);
    }

    void TearDown() override { removeSettings(); }

    static void removeSettings() { QFile::remove(SettingsFileName()); }

    // Shows the window and starts the office as the program does.
    void open(TFrmwordtopdf &window)
    {
        window.show();
        window.connectOfficeEarly();
        window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->setText(deck_);
        window.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output());
    }

    QString output() const { return QDir(folder_.path()).filePath(QStringLiteral("pictures.ppt")); }

    QTemporaryDir folder_;
    QString deck_;
};

TEST_F(EarlyOffice, WindowRepaintsWhileTheOfficeStarts)
{
    test::MessageBoxCatcher catcher;
    TFrmwordtopdf window;
    open(window);
    const ConnectingWatch watch(window);
    const office::SessionStatus &session = window.officeThread().status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.connectionPending(); }, kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.connectionPending(); }, kEventWaitMs));

    EXPECT_GT(watch.ticks, 0);
    EXPECT_GT(watch.paints, 0);
    // Nothing pressed: the button stays usable while the office starts.
    EXPECT_EQ(watch.ticksWithConvertEnabled, watch.ticks);
    EXPECT_TRUE(session.startedProcessId());
    EXPECT_TRUE(catcher.boxes().empty());
}

TEST_F(EarlyOffice, ConversionPressedBeforeTheOfficeAnswersUsesThatOffice)
{
    test::MessageBoxCatcher catcher;
    TFrmwordtopdf window;
    open(window);
    const office::SessionStatus &session = window.officeThread().status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.startedProcessId().has_value(); }, kEventWaitMs));
    const qint64 early = *session.startedProcessId();
    ASSERT_TRUE(session.connectionPending());

    const ConnectingWatch watch(window);
    ASSERT_TRUE(test::convertInWindow(window));

    EXPECT_TRUE(catcher.boxes().empty()) << catcher.boxes().front().text.toStdString();
    EXPECT_EQ(test::slideCountOf(output()), kDeckSlides);
    // The conversion waited for the office with the window alive and the
    // button disabled.
    EXPECT_GT(watch.ticks, 0);
    EXPECT_GT(watch.paints, 0);
    EXPECT_EQ(watch.ticksWithConvertEnabled, 0);
    EXPECT_EQ(watch.offices, std::set<qint64>{early});
    EXPECT_EQ(watch.mostOfficesAtOnce, 1u);
    EXPECT_EQ(session.startedProcessId(), early);
    EXPECT_EQ(officesOnPipe(office::defaultOfficeSettings().pipeName), std::set<qint64>{early});
}

TEST_F(EarlyOffice, FailedStartShowsOnlyWithTheConversion)
{
    office::OfficeSettings missing = office::defaultOfficeSettings();
    missing.officeProgram = QDir(folder_.path()).filePath(QStringLiteral("soffice.bin"));

    test::MessageBoxCatcher catcher;
    TFrmwordtopdf window(nullptr, missing);
    open(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.officeThread().status().connectionPending(); }, kEventWaitMs));
    EXPECT_TRUE(catcher.boxes().empty());

    ASSERT_TRUE(test::convertInWindow(window));
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes().front().text,
              QStringLiteral("找不到办公套件程序 \"%1\"，请安装 LibreOffice Impress.").arg(missing.officeProgram));
    EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("btnexp"))->isEnabled());
    EXPECT_FALSE(QFile::exists(output()));
}

} // namespace
} // namespace velloran
