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

namespace velloran {

namespace {

const QString kFormCaption = QStringLiteral("进度");
const QString kCancelCaption = QStringLiteral("取消");
const QString kStopQuestion = QStringLiteral("你确定终止吗");
const QString kStopQuestionCaption = QStringLiteral("终止");

constexpr int kClientWidth = 326;
constexpr int kClientHeight = 96;
constexpr int kFormTop = 200;
constexpr int kBarLeft = 9;
constexpr int kBarTop = 25;
constexpr int kBarWidth = 304;
constexpr int kCancelLeft = 246;
constexpr int kCancelTop = 54;
constexpr int kCancelWidth = 62;
constexpr int kCancelHeight = 26;
constexpr int kFullPercent = 100;

// A title bar without system menu, close, minimize or maximize box.
constexpr Qt::WindowFlags kFormFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

std::unique_ptr<ProgressDisplay> ActiveProgress;
std::unique_ptr<QWidget> ProgressForm;
QProgressBar *ProgressBar = nullptr; // child of ProgressForm
QPushButton *CancelButton = nullptr; // child of ProgressForm
qint32 Total = 0;
qint32 Position = 0;
// Atomic so that a signal handler may set it.
std::atomic<bool> StopRequested {false};
// Set for good once the program is ending.
std::atomic<bool> Exiting {false};

ProgressDisplayFactory DisplayFactory;

std::unique_ptr<ProgressDisplay> makeDefaultDisplay(bool showCancel)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return std::make_unique<TMyProgress>(showCancel);
    return std::make_unique<SilentProgressDisplay>();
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

bool isActiveApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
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
    StopRequested = Exiting.load();
    ActiveProgress = DisplayFactory ? DisplayFactory(showCancel) : makeDefaultDisplay(showCancel);
    registerExitCleanup();
    ActiveProgress->SetCaption(caption);
    Total = total;
    Position = 0;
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
    Position += delta;
    if (isActiveApplication())
        ActiveProgress->BringToFront();

    const ProgressDisplay *const display = ActiveProgress.get();
    QCoreApplication::processEvents();
    // The events may have closed or replaced this display.
    if (ActiveProgress.get() != display)
        return r;

    if (Total < 1)
        Total = 1;
    ActiveProgress->SetPercent(percentOf(Position, Total));
    if (Position == Total)
        EndProgress();
    return r;
}

void EndProgress()
{
    ActiveProgress.reset();
}

void RequestStop()
{
    StopRequested = true;
}

void RequestStopForExit()
{
    Exiting = true;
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

TMyProgress::TMyProgress(bool showCancel)
{
    ProgressForm = std::make_unique<QWidget>(nullptr, kFormFlags);
    ProgressForm->setWindowTitle(kFormCaption);
    ProgressForm->setFixedSize(kClientWidth, kClientHeight);
    ProgressForm->move(centredLeft(), kFormTop);

    ProgressBar = new QProgressBar(ProgressForm.get());
    ProgressBar->setRange(0, kFullPercent);
    ProgressBar->setValue(0);
    ProgressBar->setGeometry(kBarLeft, kBarTop, kBarWidth, ProgressBar->sizeHint().height());

    CancelButton = nullptr;
    if (showCancel) {
        CancelButton = new QPushButton(kCancelCaption, ProgressForm.get());
        CancelButton->setGeometry(kCancelLeft, kCancelTop, kCancelWidth, kCancelHeight);
        QObject::connect(CancelButton, &QPushButton::clicked, [] { CancelClick(); });
    }
}

TMyProgress::~TMyProgress()
{
    ProgressBar = nullptr;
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

void TMyProgress::SetPercent(int percent)
{
    ProgressBar->setValue(percent);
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
