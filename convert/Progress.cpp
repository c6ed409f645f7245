/*
 * Carries a job's step counts from the job's thread to a display on the user-interface thread, and
 * the user's stop back to the job. BeginProgress, StepProgress and EndProgress change the counters
 * and flags under mutex_, then pass openDisplay, stepDisplay or retireDisplay to toDisplay, so
 * that the job's thread never touches display_ itself. In the other direction the window's Cancel
 * button reaches AskToStop, which holds the job through asking_ and answered_ and leaves a
 * confirmed stop in stopRequested_ for the next step to return.
 */
#include "convert/Progress.h"

#include "util/MessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace velloran {

namespace {

const QString kFormCaption = QStringLiteral("进度");
const QString kCancelCaption = QStringLiteral("取消");
const QString kStopQuestion = QStringLiteral("你确定终止吗");
const QString kStopQuestionCaption = QStringLiteral("终止");

constexpr int kClientWidth = 326;
constexpr int kClientHeight = 96;
constexpr int kFormTop = 200;
constexpr int kFileNameTop = 6;
constexpr int kFileNameHeight = 16;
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

bool isApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// Under a plain QCoreApplication the cast gives null, so the window state is not asked for and no
// display is brought forward.
bool isActiveApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// total must not be 0; StepProgress raises it to at least 1 first. The product is taken in 64 bits
// because a position above about 21 million times 100 no longer fits a qint32. Division truncates:
// 3 of 7 steps gives 300 / 7 = 42.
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

} // namespace

JobProgress::JobProgress(ProgressDisplayFactory factory, QObject *parent) : QObject(parent), factory_(std::move(factory)) {}

// The work holds its own copies of what it shows, such as the caption or the percentage, so it can
// run later without reading total_ or position_, which the job may have changed by then.
void JobProgress::toDisplay(std::function<void()> work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        displayQueue_.queue(std::move(work));
}

JobProgress::~JobProgress() = default;

void JobProgress::ShowPendingJob(const QString &fileName)
{
    {
        const std::lock_guard lock(mutex_);
        // Already open here, so that EndProgress also closes the busy window of a job that ends
        // before it calls BeginProgress.
        open_ = true;
        pending_ = true;
        stopRequested_ = exiting_;
        total_ = 0;
        position_ = 0;
    }
    retireDisplay();
    display_ = makeDisplay(true);
    displayPending_ = true;
    display_->ShowBusy(fileName);
}

void JobProgress::BeginProgress(qint32 total, const QString &caption, bool showCancel)
{
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        // The user may have stopped the job while it opened its deck.
        stopRequested_ = exiting_ || (pending_ && stopRequested_);
        pending_ = false;
        total_ = total;
        position_ = 0;
    }
    toDisplay([this, caption, showCancel] { openDisplay(caption, showCancel); });
}

bool JobProgress::StepProgress(qint32 delta)
{
    // A unique_lock, because the wait has to release the mutex: AskToStop needs it to record the
    // answer.
    std::unique_lock lock(mutex_);
    // A program that ends stops the job whatever the answer would be.
    answered_.wait(lock, [this] { return !asking_ || exiting_; });
    const bool stop = stopping();
    if (!open_)
        return stop;
    if (stop) {
        // Closing here makes later steps of the same job return the stop without touching the
        // counters or the display again.
        open_ = false;
        lock.unlock();
        toDisplay([this] { retireDisplay(); });
        return stop;
    }
    position_ += delta;
    total_ = std::max(total_, 1);
    const int percent = percentOf(position_, total_);
    // Only an exact hit closes the display. With a total of 10 and steps of 4, the third step
    // reaches 12: the bar is clamped to 100 percent, and the display stays until EndProgress.
    const bool complete = position_ == total_;
    if (complete)
        open_ = false;
    // Released before toDisplay, which may run the work at once on this thread; display code that
    // came back to a method locking this non-recursive mutex would otherwise block itself.
    lock.unlock();
    toDisplay([this, percent] { stepDisplay(percent); });
    if (complete)
        toDisplay([this] { retireDisplay(); });
    return stop;
}

void JobProgress::EndProgress()
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = false;
        // The exchange makes a repeated call, or one after the last step already closed the
        // display, do nothing.
        if (!std::exchange(open_, false))
            return;
    }
    toDisplay([this] { retireDisplay(); });
}

bool JobProgress::ProgressStopRequested() const
{
    const std::lock_guard lock(mutex_);
    return stopping();
}

// The condition runs with the mutex held, so it must be quick and must not call back into methods
// that lock it. Its result is not stored in stopRequested_, so BeginProgress cannot clear it.
bool JobProgress::stopping() const
{
    return stopRequested_ || (stopCondition_ && stopCondition_());
}

void JobProgress::SetStopCondition(std::function<bool()> condition)
{
    const std::lock_guard lock(mutex_);
    stopCondition_ = std::move(condition);
}

void JobProgress::MarkJobPhase(JobPhase phase) const
{
    if (phaseObserver_)
        phaseObserver_(phase);
}

void JobProgress::SetJobPhaseObserver(JobPhaseObserver observer)
{
    phaseObserver_ = std::move(observer);
}

// Wakes nobody: a step held by the question tests asking_ and exiting_, not this flag. It sees the
// stop once the question is answered, even if the answer is no, as AskToStop never sets the flag
// back to false.
void JobProgress::RequestStop()
{
    const std::lock_guard lock(mutex_);
    stopRequested_ = true;
}

void JobProgress::RequestStopForExit()
{
    {
        const std::lock_guard lock(mutex_);
        exiting_ = true;
        stopRequested_ = true;
    }
    answered_.notify_all();
}

bool JobProgress::AskToStop(QWidget *owner)
{
    {
        const std::lock_guard lock(mutex_);
        asking_ = true;
    }
    // Lets retireDisplay recognise the display that must outlive the question. RequestStopForExit,
    // for example, frees a held step, whose retireDisplay can then arrive before the question has
    // returned.
    askingDisplay_ = display_.get();
    const bool stop = AskYesNo(kStopQuestion, kStopQuestionCaption, owner);
    {
        const std::lock_guard lock(mutex_);
        asking_ = false;
        if (stop)
            stopRequested_ = true;
    }
    answered_.notify_all();
    askingDisplay_ = nullptr;
    // Its Cancel button's handler is still running.
    if (retired_)
        QMetaObject::invokeMethod(this, [this] { retired_.reset(); }, Qt::QueuedConnection);
    return stop;
}

QWidget *JobProgress::ProgressWindow() const
{
    return display_ ? display_->Window() : nullptr;
}

std::unique_ptr<ProgressDisplay> JobProgress::makeDisplay(bool showCancel)
{
    if (factory_)
        return factory_(showCancel);
    if (isApplication())
        return std::make_unique<TMyProgress>(showCancel, [this] { return AskToStop(ProgressWindow()); },
                                             qobject_cast<QWidget *>(parent()));
    return std::make_unique<SilentProgressDisplay>();
}

void JobProgress::openDisplay(const QString &caption, bool showCancel)
{
    // A pending display was made with a Cancel button, so it is taken over only if the job wants
    // one too; otherwise it is replaced. The exchange clears the mark in both cases.
    if (std::exchange(displayPending_, false) && display_ && showCancel) {
        // The job now knows its steps.
        display_->SetPercent(0);
    } else {
        // An open window would otherwise stay on screen with nobody to close it.
        retireDisplay();
        display_ = makeDisplay(showCancel);
    }
    display_->SetCaption(caption);
}

void JobProgress::stepDisplay(int percent)
{
    if (!display_)
        return;
    // A display made by BeginProgress first appears here, with the first step; one from
    // ShowPendingJob is on screen already.
    if (!display_->IsShowing())
        display_->Show();
    if (isActiveApplication())
        display_->BringToFront();
    display_->SetPercent(percent);
}

void JobProgress::retireDisplay()
{
    displayPending_ = false;
    if (display_ && display_.get() == askingDisplay_)
        retired_ = std::move(display_);
    // Does nothing after the move above, which left display_ empty; otherwise this destroys the
    // display and its window.
    display_.reset();
}

// The form has no parent widget, so form_ alone owns it, and the label, bar and button go with it.
// The owner is held in a QPointer, which turns null if that widget is destroyed first.
TMyProgress::TMyProgress(bool showCancel, std::function<bool()> cancel, QWidget *owner)
    : owner_(owner), form_(std::make_unique<QWidget>(nullptr, kFormFlags)), cancel_(std::move(cancel))
{
    form_->setWindowTitle(kFormCaption);
    form_->setFixedSize(kClientWidth, kClientHeight);
    form_->move(centredLeft(), kFormTop);

    fileName_ = new QLabel(form_.get());
    fileName_->setGeometry(kBarLeft, kFileNameTop, kBarWidth, kFileNameHeight);

    bar_ = new QProgressBar(form_.get());
    bar_->setRange(0, kFullPercent);
    bar_->setValue(0);
    bar_->setGeometry(kBarLeft, kBarTop, kBarWidth, bar_->sizeHint().height());

    if (showCancel) {
        auto *button = new QPushButton(kCancelCaption, form_.get());
        button->setGeometry(kCancelLeft, kCancelTop, kCancelWidth, kCancelHeight);
        QObject::connect(button, &QPushButton::clicked, form_.get(), [this] { CancelClick(); });
    }
}

TMyProgress::~TMyProgress() = default;

void TMyProgress::SetCaption(const QString &caption)
{
    form_->setWindowTitle(caption);
}

bool TMyProgress::IsShowing() const
{
    return form_->isVisible();
}

void TMyProgress::Show()
{
    showOverOwner();
}

// Made again whenever its flags change, so the tie to the owner is made at
// each show.
void TMyProgress::showOverOwner()
{
    if (owner_) {
        // Called for its side effect: it creates the native window, without which windowHandle()
        // would be null on the next line.
        form_->winId();
        form_->windowHandle()->setTransientParent(owner_->window()->windowHandle());
    }
    form_->show();
}

void TMyProgress::BringToFront()
{
    form_->raise();
}

void TMyProgress::SetPercent(int percent)
{
    // A busy bar gets its scale with its first percentage.
    bar_->setRange(0, kFullPercent);
    bar_->setValue(percent);
}

void TMyProgress::ShowBusy(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // Elided in the middle, so a long name keeps its beginning and its ending; the tooltip has the
    // full path.
    fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, fileName_->width()));
    fileName_->setToolTip(fileName);
    // A range of 0 to 0 is Qt's busy bar.
    bar_->setRange(0, 0);
    showOverOwner();
}

void TMyProgress::CancelClick()
{
    // The question must not open beneath a window kept on top.
    setStaysOnTop(false);
    // This object is still used after the question returns, which is why AskToStop puts off
    // destroying a display retired meanwhile. A refused stop puts the window on top; after a
    // confirmed one it stays lowered until the job's next step closes it.
    if (!cancel_())
        setStaysOnTop(true);
}

void TMyProgress::setStaysOnTop(bool onTop)
{
    // Returning early spares the window being hidden and shown again when nothing changes, as on
    // the first Cancel, when the flag has not been set yet.
    if (form_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it.
    const bool visible = form_->isVisible();
    form_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        showOverOwner();
}

} // namespace velloran
