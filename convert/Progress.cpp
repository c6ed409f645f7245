#include "convert/Progress.h"

#include "util/MessageBoxes.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <vector>

namespace velloran {

namespace {

const QString kFormCaption = QStringLiteral("进度");
const QString kCancelCaption = QStringLiteral("取消");
const QString kStopQuestion = QStringLiteral("你确定终止吗");
const QString kStopQuestionCaption = QStringLiteral("终止");

// Every display this program opens has one bar.
constexpr qint32 kLevels = 1;

constexpr int kClientWidth = 326;
constexpr int kClientBaseHeight = 61;
constexpr int kClientHeightPerLevel = 35;
constexpr int kFormTop = 200;
constexpr int kBarLeft = 9;
constexpr int kBarTop = 25;
constexpr int kBarWidth = 304;
constexpr int kLevelSpacing = 30;
constexpr int kCancelLeft = 246;
constexpr int kCancelTopBelowLevels = 24;
constexpr int kCancelWidth = 62;
constexpr int kCancelHeight = 26;
constexpr int kFullPercent = 100;

// A title bar without system menu, close, minimize or maximize box.
constexpr Qt::WindowFlags kFormFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

std::unique_ptr<ProgressDisplay> ActiveProgress;
std::unique_ptr<QWidget> ProgressForm;
std::vector<QProgressBar *> ProgressBars; // children of ProgressForm
std::vector<qint32> LevelTotals;
std::vector<qint32> LevelPositions;
QPushButton *CancelButton = nullptr; // child of ProgressForm
// Atomic so that a signal handler may set it.
std::atomic<bool> StopRequested {false};
qint32 LevelCount = 0;

ProgressDisplayFactory DisplayFactory;

// Shows nothing: the routines still count, close and report stops.
class SilentDisplay : public ProgressDisplay {
public:
    void SetCaption(const QString &) override {}
    bool IsShowing() const override { return showing_; }
    void Show() override { showing_ = true; }
    void BringToFront() override {}
    void SetPercent(int, int) override {}

private:
    bool showing_ = false;
};

std::unique_ptr<ProgressDisplay> makeDefaultDisplay(int levels, bool showCancel)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return std::make_unique<TMyProgress>(levels, showCancel);
    return std::make_unique<SilentDisplay>();
}

// A window still open when the application object goes must go before it:
// widgets cannot be destroyed once it is gone.
void closeWindowAtExit()
{
    ActiveProgress.reset();
}

void registerExitCleanup()
{
    static bool registered = false;
    if (!registered) {
        qAddPostRoutine(closeWindowAtExit);
        registered = true;
    }
}

int currentLevel()
{
    return LevelCount > 0 ? LevelCount - 1 : 0;
}

bool isActiveApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool allLevelsComplete()
{
    for (int i = 0; i < LevelCount; ++i) {
        if (LevelPositions[i] != LevelTotals[i])
            return false;
    }
    return true;
}

int percentOf(qint32 position, qint32 total)
{
    const qint64 percent = static_cast<qint64>(position) * kFullPercent / total;
    return static_cast<int>(std::clamp<qint64>(percent, 0, kFullPercent));
}

int centredLeft()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    return (screenWidth - kClientWidth) / 2;
}

void setStaysOnTop(bool onTop)
{
    if (ProgressForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it.
    const bool visible = ProgressForm->isVisible();
    ProgressForm->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        ProgressForm->show();
}

} // namespace

void SetProgressDisplayFactory(ProgressDisplayFactory factory)
{
    DisplayFactory = std::move(factory);
}

void BeginProgress(qint32 total, const QString &caption, bool showCancel)
{
    // An open window would otherwise stay on screen with nobody to close it.
    EndProgress();
    LevelCount = kLevels;
    LevelTotals.assign(LevelCount, 1);
    LevelPositions.assign(LevelCount, 0);
    StopRequested = false;
    ActiveProgress = DisplayFactory ? DisplayFactory(LevelCount, showCancel)
                                    : makeDefaultDisplay(LevelCount, showCancel);
    registerExitCleanup();
    ActiveProgress->SetCaption(caption);
    LevelTotals[0] = total;
    LevelPositions[0] = 0;
}

bool StepProgress(qint32 delta)
{
    const bool r = StopRequested;
    if (!ActiveProgress)
        return r;
    if (!ActiveProgress->IsShowing())
        ActiveProgress->Show();
    if (r) {
        EndProgress();
        return r;
    }
    const int k = currentLevel();
    LevelPositions[k] += delta;
    if (isActiveApplication())
        ActiveProgress->BringToFront();

    const ProgressDisplay *const display = ActiveProgress.get();
    QCoreApplication::processEvents();
    // The events may have closed or replaced this display.
    if (ActiveProgress.get() != display)
        return r;

    if (LevelTotals[k] < 1)
        LevelTotals[k] = 1;
    ActiveProgress->SetPercent(k, percentOf(LevelPositions[k], LevelTotals[k]));
    if (LevelCount >= 1 && allLevelsComplete())
        EndProgress();
    return r;
}

void EndProgress()
{
    if (ActiveProgress) {
        ActiveProgress.reset();
        LevelTotals.clear();
        LevelPositions.clear();
    }
    LevelCount = kLevels;
}

void RequestStop()
{
    StopRequested = true;
}

bool ProgressStopRequested()
{
    return StopRequested;
}

QWidget *ProgressWindow()
{
    return ProgressForm.get();
}

TMyProgress::TMyProgress(int levels, bool showCancel)
{
    ProgressForm = std::make_unique<QWidget>(nullptr, kFormFlags);
    ProgressForm->setWindowTitle(kFormCaption);
    ProgressForm->setFixedSize(kClientWidth, kClientHeightPerLevel * levels + kClientBaseHeight);
    ProgressForm->move(centredLeft(), kFormTop);

    ProgressBars.clear();
    for (int i = 0; i < levels; ++i) {
        auto *bar = new QProgressBar(ProgressForm.get());
        bar->setRange(0, kFullPercent);
        bar->setValue(0);
        bar->setGeometry(kBarLeft, kLevelSpacing * i + kBarTop, kBarWidth, bar->sizeHint().height());
        ProgressBars.push_back(bar);
    }

    CancelButton = nullptr;
    if (showCancel) {
        CancelButton = new QPushButton(kCancelCaption, ProgressForm.get());
        CancelButton->setGeometry(kCancelLeft, kLevelSpacing * levels + kCancelTopBelowLevels,
                                  kCancelWidth, kCancelHeight);
        QObject::connect(CancelButton, &QPushButton::clicked, [] { CancelClick(); });
    }
}

TMyProgress::~TMyProgress()
{
    ProgressBars.clear();
    CancelButton = nullptr;
    ProgressForm.reset();
}

void TMyProgress::SetCaption(const QString &caption)
{
    ProgressForm->setWindowTitle(caption);
}

bool TMyProgress::IsShowing() const
{
    return ProgressForm->isVisible();
}

void TMyProgress::Show()
{
    ProgressForm->show();
}

void TMyProgress::BringToFront()
{
    ProgressForm->raise();
}

void TMyProgress::SetPercent(int level, int percent)
{
    ProgressBars[level]->setValue(percent);
}

void TMyProgress::CancelClick()
{
    // The question must not open beneath a window kept on top.
    setStaysOnTop(false);
    const QPointer<QWidget> form = ProgressForm.get();
    if (AskYesNo(kStopQuestion, kStopQuestionCaption))
        StopRequested = true;
    else if (form)
        setStaysOnTop(true);
}

} // namespace velloran
