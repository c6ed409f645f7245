/*
 * Tests how a job's progress is shown, stepped and stopped. BeginProgress prepares a hidden
 * display for a total, StepProgress adds to the count, shows the percent and returns whether the
 * job must stop, and EndProgress takes the display down. Pressing Cancel opens a question that
 * holds back a step made meanwhile, so those tests keep the main thread in the event loop while
 * the step waits on another thread. The helpers at the top find the window's widgets, record the
 * bar and stage that meeting of question and step. The last test puts a logging display in place
 * of the window.
 */
#include "QuestionAnswerer.h"

#include "convert/Progress.h"
#include "tests/support/EventWait.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <QTest>

#include <future>
#include <vector>

namespace velloran::test {
namespace {

const QString kCaption = QStringLiteral("正在扫描");

// Null once the window has closed, so callers that dereference the result need an open window.
QProgressBar *progressBar(const JobProgress &progress)
{
    return progress.ProgressWindow() ? progress.ProgressWindow()->findChild<QProgressBar *>() : nullptr;
}

QPushButton *cancelButton(const JobProgress &progress)
{
    return progress.ProgressWindow() ? progress.ProgressWindow()->findChild<QPushButton *>() : nullptr;
}

// Needs an open window: unlike the two lookups above, it does not check for null.
bool staysOnTop(const JobProgress &progress)
{
    return progress.ProgressWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Every value the bar shows, including the last one before its window closes.
class BarRecorder : public QObject {
public:
    explicit BarRecorder(QProgressBar *bar)
    {
        // The values are copied out as they change, so they can still be read after the bar is
        // destroyed with its window. With this as context, the connection ends when the recorder
        // goes.
        connect(bar, &QProgressBar::valueChanged, this, [this](int value) { values.push_back(value); });
    }
    // -1 means that no change was seen, which a real percent of 0 could not be confused with.
    int last() const { return values.empty() ? -1 : values.back(); }

    std::vector<int> values;
};

// Presses Cancel in the window; while the question is open, the job takes
// its next step on a thread of its own; then the question is answered.
class CancelBeforeNextStep {
public:
    // The answerer's callback keeps this and a reference to progress, so progress must outlive
    // this object.
    CancelBeforeNextStep(JobProgress &progress, Answer answer)
        : answerer_(answer, [this, &progress] {
              // The async policy starts the step at once on a new thread. A deferred one would run
              // only inside get(), after the answer, and would not meet the open question.
              step_ = std::async(std::launch::async, [&progress] { return progress.StepProgress(1); });
          })
    {
        // Queued, so the constructor returns first and the click is handled when stepResult() runs
        // the event loop.
        QMetaObject::invokeMethod(cancelButton(progress), &QPushButton::click, Qt::QueuedConnection);
    }

    // What the step reported once the question was answered.
    bool stepResult()
    {
        // The wait comes before get() for two reasons: the question needs this thread's event
        // loop, and step_ holds no valid future until the question has opened.
        EXPECT_TRUE(QTest::qWaitFor([this] { return answerer_.seen().has_value(); }, kEventWaitMs));
        const bool result = step_.get();
        // Its display updates arrive through the event loop.
        QCoreApplication::sendPostedEvents();
        return result;
    }
    const std::optional<SeenQuestion> &question() const { return answerer_.seen(); }

private:
    // Declared before answerer_, so it exists before the callback that assigns it can run. A
    // future from std::async also waits for its thread when destroyed.
    std::future<bool> step_;
    QuestionAnswerer answerer_;
};

class ProgressTest : public testing::Test {
protected:
    JobProgress progress_;
};

TEST_F(ProgressTest, StepsShowTruncatedPercentAndCloseOnlyOnAnExactTotal)
{
    // shown and openAfter run parallel to deltas: entry i is what holds after step i.
    struct Case {
        const char *name;
        qint32 total;
        std::vector<qint32> deltas;
        std::vector<int> shown;
        std::vector<bool> openAfter;
    };
    // Percents are count * 100 / total, rounded down: for a total of 3, one step gives 33 and two
    // give 66. In the last case the count reaches 4 of 3: the bar shows 100, not 133, and the
    // window stays open because 4 is not 3.
    const Case cases[] = {
        {"20 steps of 1", 20, std::vector<qint32>(20, 1),
         {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100},
         [] { std::vector<bool> open(20, true); open.back() = false; return open; }()},
        {"3 steps of 1 truncate", 3, {1, 1, 1}, {33, 66, 100}, {true, true, false}},
        {"total 0 is raised to 1", 0, {1}, {100}, {false}},
        {"total -4 is raised to 1", -4, {1}, {100}, {false}},
        {"total 3 by 2 passes the total without reaching it", 3, {2, 2}, {66, 100}, {true, true}},
    };
    // The cases share one JobProgress, so each also shows that BeginProgress starts the count
    // afresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        progress_.BeginProgress(c.total, kCaption, true);
        ASSERT_NE(progress_.ProgressWindow(), nullptr);
        EXPECT_FALSE(progress_.ProgressWindow()->isVisible());
        const BarRecorder recorder(progressBar(progress_));

        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            // False means carry on, even for the step that completes the total and closes the
            // window.
            EXPECT_FALSE(progress_.StepProgress(c.deltas[i]));
            EXPECT_EQ(recorder.last(), c.shown[i]);
            ASSERT_EQ(progress_.ProgressWindow() != nullptr, c.openAfter[i]);
            if (progress_.ProgressWindow()) {
                EXPECT_TRUE(progress_.ProgressWindow()->isVisible());
                EXPECT_EQ(progress_.ProgressWindow()->windowTitle(), kCaption);
            }
        }
        // After an exact total the window is already gone and this call changes nothing visible;
        // after an overshot total it is what closes the window.
        progress_.EndProgress();
        EXPECT_EQ(progress_.ProgressWindow(), nullptr);
    }
}

// A step taken while the question is open reports its answer: it waits.
TEST_F(ProgressTest, CancelHoldsTheNextStepUntilTheStopIsConfirmed)
{
    progress_.BeginProgress(10, kCaption, true);
    for (int item = 1; item <= 3; ++item)
        EXPECT_FALSE(progress_.StepProgress(1));
    {
        CancelBeforeNextStep cancel(progress_, Answer::Ok);
        EXPECT_TRUE(cancel.stepResult());
        ASSERT_TRUE(cancel.question());
        const SeenQuestion &question = *cancel.question();
        EXPECT_EQ(question.text, QStringLiteral("你确定终止吗"));
        EXPECT_EQ(question.caption, QStringLiteral("终止"));
        EXPECT_EQ(question.icon, QMessageBox::Question);
        EXPECT_EQ(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_TRUE(question.cancelIsDefault);
    }
    EXPECT_TRUE(progress_.ProgressStopRequested());
    EXPECT_EQ(progress_.ProgressWindow(), nullptr);
    // A confirmed stop outlasts both the window and EndProgress; the next BeginProgress clears it.
    EXPECT_TRUE(progress_.StepProgress(1));
    progress_.EndProgress();
    EXPECT_TRUE(progress_.StepProgress(1));

    progress_.BeginProgress(10, kCaption, true);
    EXPECT_FALSE(progress_.ProgressStopRequested());
    EXPECT_FALSE(progress_.StepProgress(1));
}

TEST_F(ProgressTest, CancelAnsweredCancelOnlyKeepsTheWindowOnTop)
{
    progress_.BeginProgress(10, kCaption, true);
    EXPECT_FALSE(progress_.StepProgress(1));
    {
        CancelBeforeNextStep cancel(progress_, Answer::Cancel);
        EXPECT_FALSE(cancel.stepResult());
        ASSERT_TRUE(cancel.question());
    }
    ASSERT_NE(progress_.ProgressWindow(), nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(progress_.ProgressWindow()->isVisible());
    EXPECT_TRUE(staysOnTop(progress_));
    EXPECT_FALSE(progress_.ProgressStopRequested());
    // The step that waited behind the question still counted: 2 of 10 makes 20.
    EXPECT_EQ(progressBar(progress_)->value(), 20);
    EXPECT_FALSE(progress_.StepProgress(1));

    // Asked again, the window is no longer on top; OK then stops.
    {
        CancelBeforeNextStep cancel(progress_, Answer::Ok);
        EXPECT_TRUE(cancel.stepResult());
    }
    EXPECT_EQ(progress_.ProgressWindow(), nullptr);
}

// The job may end its progress while the question is open: the window the
// question came from stays until the answer, and the answer still counts.
TEST_F(ProgressTest, EndWhileAskingClosesTheWindowAfterTheAnswer)
{
    progress_.BeginProgress(10, kCaption, true);
    EXPECT_FALSE(progress_.StepProgress(1));
    // A QPointer turns null when the widget is destroyed, which tells a window that JobProgress
    // has let go of from one that no longer exists.
    const QPointer<QWidget> window = progress_.ProgressWindow();
    QuestionAnswerer answerer(Answer::Ok, [this, &window] {
        progress_.EndProgress();
        EXPECT_EQ(progress_.ProgressWindow(), nullptr);
        EXPECT_FALSE(window.isNull());
    });
    QMetaObject::invokeMethod(cancelButton(progress_), &QPushButton::click, Qt::QueuedConnection);
    // Waits for both the answer and the window's destruction, as the window may go only after the
    // answer was recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.seen().has_value() && window.isNull(); }, kEventWaitMs));
    EXPECT_TRUE(progress_.ProgressStopRequested());
}

TEST_F(ProgressTest, WindowGeometryAndTexts)
{
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    {
        const TMyProgress progress(true, [] { return false; });
        QWidget *const form = progress.Window();
        ASSERT_NE(form, nullptr);

        EXPECT_EQ(form->windowTitle(), QStringLiteral("进度"));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->size(), QSize(326, 96));
        // Equal minimum and maximum sizes keep the user from resizing the window.
        EXPECT_EQ(form->minimumSize(), form->maximumSize());
        // Centred across the screen at a fixed height: on a screen 800 wide, x is (800 - 326) / 2
        // = 237.
        EXPECT_EQ(form->pos(), QPoint((screenWidth - 326) / 2, 200));

        const Qt::WindowFlags flags = form->windowFlags();
        // Window types share bits, so the type is masked out and compared whole rather than tested
        // as a flag.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        for (const Qt::WindowType box : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                         Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            EXPECT_FALSE(flags.testFlag(box)) << box;

        const QList<QProgressBar *> bars = form->findChildren<QProgressBar *>();
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars[0]->pos(), QPoint(9, 25));
        EXPECT_EQ(bars[0]->width(), 304);

        const QPushButton *const button = form->findChild<QPushButton *>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("取消"));
        EXPECT_EQ(button->geometry(), QRect(246, 54, 62, 26));
    }
    EXPECT_EQ(progress_.ProgressWindow(), nullptr);
}

TEST_F(ProgressTest, NoCancelButtonWithoutShowCancel)
{
    progress_.BeginProgress(5, kCaption, false);
    ASSERT_NE(progress_.ProgressWindow(), nullptr);
    EXPECT_EQ(cancelButton(progress_), nullptr);
    EXPECT_FALSE(progress_.ProgressWindow()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(ProgressTest, BeginWhileOpenClosesTheEarlierWindow)
{
    progress_.BeginProgress(5, kCaption, true);
    progress_.StepProgress(1);
    const QPointer<QWidget> earlier = progress_.ProgressWindow();

    progress_.BeginProgress(5, QStringLiteral("第二个"), true);
    // No event loop runs in between, so the earlier window must be destroyed within BeginProgress
    // itself.
    EXPECT_TRUE(earlier.isNull());
    ASSERT_NE(progress_.ProgressWindow(), nullptr);
    EXPECT_EQ(progress_.ProgressWindow()->windowTitle(), QStringLiteral("第二个"));
    EXPECT_EQ(progressBar(progress_)->value(), 0);
}

TEST_F(ProgressTest, RoutinesWithoutAWindowAreHarmless)
{
    progress_.EndProgress();
    progress_.EndProgress();
    EXPECT_FALSE(progress_.StepProgress(1));
    EXPECT_EQ(progress_.ProgressWindow(), nullptr);
}

TEST_F(ProgressTest, RequestStopActsAsAConfirmedStop)
{
    progress_.BeginProgress(10, kCaption, true);
    EXPECT_FALSE(progress_.StepProgress(1));
    // Stops without a question: no answerer is set up here.
    progress_.RequestStop();
    EXPECT_TRUE(progress_.StepProgress(1));
    EXPECT_EQ(progress_.ProgressWindow(), nullptr);
}

// What a front end's own display is told.
struct DisplayLog {
    // Starts as true so that the false passed on by BeginProgress can be seen to arrive.
    bool showCancel = true;
    QString caption;
    int shows = 0;
    std::vector<int> percents;
    bool destroyed = false;
};

class LoggingDisplay : public ProgressDisplay {
public:
    explicit LoggingDisplay(DisplayLog &log) : log_(log) {}
    ~LoggingDisplay() override { log_.destroyed = true; }

    void SetCaption(const QString &caption) override { log_.caption = caption; }
    // Turns true with the first Show(), which is why the two steps in the test below lead to a
    // single show.
    bool IsShowing() const override { return log_.shows > 0; }
    void Show() override { ++log_.shows; }
    void BringToFront() override {}
    void SetPercent(int percent) override { log_.percents.push_back(percent); }

private:
    // The log belongs to the test and must outlive the display, since the destructor writes to it.
    // The test declares it before the JobProgress for that reason.
    DisplayLog &log_;
};

TEST_F(ProgressTest, FrontEndDisplayReplacesTheWindow)
{
    DisplayLog log;
    JobProgress progress([&log](bool showCancel) {
        log.showCancel = showCancel;
        return std::make_unique<LoggingDisplay>(log);
    });

    progress.BeginProgress(4, kCaption, false);
    EXPECT_EQ(progress.ProgressWindow(), nullptr);
    EXPECT_FALSE(log.showCancel);
    EXPECT_EQ(log.caption, kCaption);
    EXPECT_EQ(log.shows, 0);

    EXPECT_FALSE(progress.StepProgress(1));
    EXPECT_FALSE(progress.StepProgress(2));
    EXPECT_EQ(log.shows, 1);
    // One of 4 is 25, then 1 + 2 = 3 of 4 is 75.
    EXPECT_EQ(log.percents, (std::vector<int> {25, 75}));

    progress.RequestStop();
    EXPECT_TRUE(progress.StepProgress(1));
    // The display is destroyed on the stop, while its JobProgress is still alive.
    EXPECT_TRUE(log.destroyed);
}

} // namespace
} // namespace velloran::test
