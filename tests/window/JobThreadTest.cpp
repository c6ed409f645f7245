// The window never waits for a conversion: the job runs on the office thread,
// time spent in a question is never counted against an office call, closing
// the window mid-job asks first, and a stopped office does not hold the end.

#include "app/MainWindow.h"
#include "convert/Progress.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "settings/ControlState.h"
#include "tests/support/EventWait.h"
#include "tests/support/Processes.h"
#include "tests/support/TestDecks.h"
#include "tests/support/WindowConversion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace velloran {
namespace {

using namespace std::chrono_literals;

using test::kEventWaitMs;
constexpr int kDeckSlides = 4;
constexpr auto kShortBound = 2s;
const QString kStopQuestion = QStringLiteral("你确定终止吗");

// Every message box while it lives: the stop question is answered once it
// has been open for holdFor, any other box is taken as an error and closed.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer(QMessageBox::StandardButton answer, std::chrono::milliseconds holdFor = {}) : answer_(answer), holdFor_(holdFor)
    {
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(5);
    }

    int questions = 0;
    std::vector<QString> errors;

    // From another thread: waits until the stop question is on screen.
    bool waitForQuestion()
    {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), [this] { return questionOpen_; });
    }

private:
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answering_)
            return;
        if (box->text() != kStopQuestion) {
            errors.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        ++questions;
        answering_ = box;
        {
            const std::lock_guard lock(mutex_);
            questionOpen_ = true;
        }
        opened_.notify_all();
        QTimer::singleShot(holdFor_, box, [box, answer = answer_] { box->button(answer)->click(); });
    }

    const QMessageBox::StandardButton answer_;
    const std::chrono::milliseconds holdFor_;
    QTimer poll_;
    QMessageBox *answering_ = nullptr;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool questionOpen_ = false;
};

class JobThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        deck_ = test::makeDeck(folder_.path(), QStringLiteral("deck.ppt"), kDeckSlides);
        QFile::remove(SettingsFileName());
    }

    void TearDown() override { QFile::remove(SettingsFileName()); }

    void useShortBounds() { settings_.callLimits = {kShortBound, kShortBound, kShortBound}; }

    std::unique_ptr<TFrmwordtopdf> openWindow() const
    {
        auto window = std::make_unique<TFrmwordtopdf>(nullptr, settings_);
        window->show();
        window->findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->setText(deck_);
        window->findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output());
        return window;
    }

    // The office the window's thread started ahead of need, once it answers.
    static std::optional<qint64> officeStartedEarly(TFrmwordtopdf &window)
    {
        window.connectOfficeEarly();
        const office::SessionStatus &session = window.officeThread().status();
        const bool answered = QTest::qWaitFor(
            [&] { return session.startedProcessId().has_value() && !session.connectionPending(); }, kEventWaitMs);
        return answered ? session.startedProcessId() : std::nullopt;
    }

    // Set on the window's office thread, ahead of the job posted next.
    static void setBeforeOfficeCallHook(TFrmwordtopdf &window, std::function<void(const char *)> hook)
    {
        window.officeThread().post([hook = std::move(hook)](office::OfficeSession &session) { session.setBeforeCallHook(hook); });
    }

    // Closes the window, as its title bar's button does, before the
    // occurrence-th call of operation; the call goes ahead once the question
    // that the close asks is on screen.
    static void closeBeforeOfficeCall(const char *operation, int occurrence, TFrmwordtopdf &window, BoxAnswerer &answerer)
    {
        auto seen = std::make_shared<std::atomic_int>(0);
        setBeforeOfficeCallHook(window, [=, &window, &answerer](const char *called) {
            if (QLatin1String(called) != QLatin1String(operation) || ++*seen != occurrence)
                return;
            QMetaObject::invokeMethod(&window, [&window] { window.close(); }, Qt::QueuedConnection);
            EXPECT_TRUE(answerer.waitForQuestion());
        });
    }

    QString output() const { return QDir(folder_.path()).filePath(QStringLiteral("pictures.ppt")); }

    QTemporaryDir folder_;
    QString deck_;
    office::OfficeSettings settings_ = office::defaultOfficeSettings();
};

// Closing the window during a conversion asks the stop question, with the
// bounds shortened: a person may leave it open as long as they like, since
// the bounds watch the office alone. Confirmed, the job stops as a stop in
// its phase does and the window closes once it has ended; declined, the job
// completes on the same office.
TEST_F(JobThreadTest, ClosingTheWindowMidJobAsksAndClosesWhenTheJobHasEnded)
{
    const struct {
        const char *label;
        const char *operation; // the close comes just before this call
        int occurrence;
        QMessageBox::StandardButton answer;
        std::chrono::milliseconds holdFor; // the question's time on screen
        int slides; // in the output; 0 for none
    } cases[] = {
        {"opening, declined after three bounds", "Presentations.Open", 1, QMessageBox::Cancel, 3 * kShortBound, kDeckSlides},
        {"opening, confirmed", "Presentations.Open", 1, QMessageBox::Ok, {}, 0},
        {"exporting, confirmed", "Slide.Export", 2, QMessageBox::Ok, {}, 0},
        {"building, confirmed", "Slides.Add", 2, QMessageBox::Ok, {}, 2},
    };
    useShortBounds();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(output());
        std::unique_ptr<TFrmwordtopdf> window = openWindow();
        const std::optional<qint64> office = officeStartedEarly(*window);
        ASSERT_TRUE(office);
        BoxAnswerer answerer(c.answer, c.holdFor);
        closeBeforeOfficeCall(c.operation, c.occurrence, *window, answerer);
        ASSERT_TRUE(test::convertInWindow(*window));
        setBeforeOfficeCallHook(*window, {});

        const bool confirmed = c.answer == QMessageBox::Ok;
        EXPECT_EQ(answerer.questions, 1);
        EXPECT_TRUE(answerer.errors.empty()) << answerer.errors.front().toStdString();
        if (c.slides > 0)
            EXPECT_EQ(test::slideCountOf(output()), c.slides);
        else
            EXPECT_FALSE(QFileInfo::exists(output()));
        EXPECT_EQ(window->officeThread().status().startedProcessId(), office);
        if (confirmed) {
            EXPECT_TRUE(QTest::qWaitFor([&window] { return !window->isVisible(); }, kEventWaitMs));
            EXPECT_TRUE(QFileInfo::exists(SettingsFileName()));
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(test::convertButton(*window)->isEnabled());
        }

        window.reset();
        EXPECT_TRUE(test::officesOnPipe(settings_.pipeName).empty());
    }
}

// Holds the job at each phase until the window's thread has shown, by a
// timer's ticks and a paint, that it goes on meanwhile.
class PhaseWitness : public QObject {
public:
    explicit PhaseWitness(TFrmwordtopdf &window) : window_(window)
    {
        window_.installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(5);
        window_.progress().SetJobPhaseObserver([this](JobPhase phase) { holdUntilSeen(phase); });
    }
    ~PhaseWitness() override { window_.progress().SetJobPhaseObserver({}); }

    std::set<JobPhase> witnessed() const
    {
        const std::lock_guard lock(mutex_);
        return witnessed_;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            const std::lock_guard lock(mutex_);
            ++paints_;
            seen_.notify_all();
        }
        return false;
    }

private:
    static constexpr int kTicks = 2;

    void tick()
    {
        {
            const std::lock_guard lock(mutex_);
            ++ticks_;
            seen_.notify_all();
        }
        window_.update();
    }

    // On the job's thread.
    void holdUntilSeen(JobPhase phase)
    {
        std::unique_lock lock(mutex_);
        const int ticks = ticks_;
        const int paints = paints_;
        if (seen_.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                           [&] { return ticks_ >= ticks + kTicks && paints_ > paints; }))
            witnessed_.insert(phase);
    }

    TFrmwordtopdf &window_;
    QTimer timer_;
    mutable std::mutex mutex_;
    std::condition_variable seen_;
    int ticks_ = 0;
    int paints_ = 0;
    std::set<JobPhase> witnessed_;
};

TEST_F(JobThreadTest, TheWindowGoesOnInEveryPhaseOfAConversion)
{
    const std::unique_ptr<TFrmwordtopdf> window = openWindow();
    const PhaseWitness witness(*window);
    const BoxAnswerer answerer(QMessageBox::Cancel);
    ASSERT_TRUE(test::convertInWindow(*window));

    EXPECT_TRUE(answerer.errors.empty()) << answerer.errors.front().toStdString();
    EXPECT_EQ(test::slideCountOf(output()), kDeckSlides);
    const std::set<JobPhase> every{JobPhase::Connect, JobPhase::Open,  JobPhase::Export, JobPhase::Stamp,
                                   JobPhase::Build,   JobPhase::Save,  JobPhase::CleanUp};
    EXPECT_EQ(witness.witnessed(), every);
}

// The office's quit at the end is bounded like any call: past it, the
// office this program started is killed, and the window's end goes on.
TEST_F(JobThreadTest, AStoppedOfficeDoesNotHoldTheProgramsEnd)
{
    useShortBounds();
    std::unique_ptr<TFrmwordtopdf> window = openWindow();
    const std::optional<qint64> office = officeStartedEarly(*window);
    ASSERT_TRUE(office);
    ASSERT_EQ(::kill(static_cast<pid_t>(*office), SIGSTOP), 0);

    window.reset();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(*office)));
    EXPECT_TRUE(test::officesOnPipe(settings_.pipeName).empty());
    test::removeStalePipeFiles();
}

} // namespace
} // namespace velloran
