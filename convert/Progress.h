#pragma once

// A job's progress and its stop. The job runs on a thread of its own and
// calls BeginProgress, StepProgress and EndProgress there; what they show
// reaches the display on the user-interface thread through a hand-off,
// and a stop the user confirms there reaches the job at its next step. While
// the stop question is open, the job holds at its next step until the answer.

#include "convert/JobPhases.h"
#include "platform/core/ThreadHandOff.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QProgressBar;
class QWidget;

namespace velloran {

// What the progress shows. A front end without widgets supplies its own, for
// example a bar on the terminal. Used on the user-interface thread only.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    virtual void SetCaption(const QString &caption) = 0;
    virtual bool IsShowing() const = 0;
    virtual void Show() = 0;
    // Called at each step while this program is the active application.
    virtual void BringToFront() = 0;
    // percent is 0 to 100.
    virtual void SetPercent(int percent) = 0;
    // Shows the display before the job knows its steps: it names the file
    // and is busy, without a percentage, until the first SetPercent.
    virtual void ShowBusy(const QString & /*fileName*/) { Show(); }
    // The window that shows the progress, if there is one.
    virtual QWidget *Window() const { return nullptr; }
};

// Shows nothing: the progress still counts, closes and reports stops.
class SilentProgressDisplay : public ProgressDisplay {
public:
    void SetCaption(const QString &) override {}
    bool IsShowing() const override { return showing_; }
    void Show() override { showing_ = true; }
    void BringToFront() override {}
    void SetPercent(int) override {}

private:
    bool showing_ = false;
};

using ProgressDisplayFactory = std::function<std::unique_ptr<ProgressDisplay>(bool showCancel)>;

// One front end's progress, for its jobs one after the other. Made and shown
// on the user-interface thread; the job's entry points may be called from
// any one thread at a time.
class JobProgress : public QObject {
    Q_OBJECT

public:
    // An empty factory shows the window when a QApplication exists, else
    // nothing visible.
    explicit JobProgress(ProgressDisplayFactory factory = {}, QObject *parent = nullptr);
    ~JobProgress() override;

    // On the user-interface thread, as a job is accepted and before it
    // starts: shows a display at once, busy and naming the file, that the
    // job's BeginProgress then takes over. Its Cancel works from now on; a
    // stop confirmed before BeginProgress is reported at the job's first
    // step. Clears an earlier stop request, unless the program is ending.
    void ShowPendingJob(const QString &fileName);

    // The job's entry points.
    // Opens a display, not yet shown, for total steps; an open one is closed
    // first, except the one ShowPendingJob showed. Clears a stop request,
    // unless the program is ending or it came while the job was pending.
    void BeginProgress(qint32 total, const QString &caption, bool showCancel);
    // Advances by delta steps; waits while the stop question is open. True
    // when the job should stop: a stop confirmed after one step is reported
    // by the next. Closes the display when the steps reach the total exactly.
    bool StepProgress(qint32 delta);
    // Closes the display if one is open; a stop request stays.
    void EndProgress();
    // Whether a stop was confirmed since the last BeginProgress.
    bool ProgressStopRequested() const;
    // Where the job's time goes, for whoever observes it; the observer is
    // set while no job runs, and called on the job's thread.
    void MarkJobPhase(JobPhase phase) const;
    void SetJobPhaseObserver(JobPhaseObserver observer);

    // From any thread: a stop as if the user confirmed one, for example on
    // Ctrl-C.
    void RequestStop();
    // A stop for the running job and every later one, for a program that is
    // ending: a job that has not yet begun its progress stops at its first
    // step, and one held by the stop question goes on to stop at once.
    void RequestStopForExit();

    // A stop that needs no event to arrive: condition is asked at every step
    // and, once true, stops this and every later job. For a signal handler's
    // mark, which is set before any event loop has run.
    void SetStopCondition(std::function<bool()> condition);

    // On the user-interface thread: asks "你确定终止吗", over owner's window,
    // while the job holds at its next step; true when the user confirmed the
    // stop.
    bool AskToStop(QWidget *owner);
    // The progress window while one is open, else null.
    QWidget *ProgressWindow() const;

private:
    // What the display is to do, from the job's entry points: at once on the
    // display's thread, else handed to it behind what came before.
    void toDisplay(std::function<void()> work);
    std::unique_ptr<ProgressDisplay> makeDisplay(bool showCancel);
    void openDisplay(const QString &caption, bool showCancel);
    void stepDisplay(int percent);
    // Closes the display, or keeps it until the answer while the stop
    // question is open.
    void retireDisplay();
    // With the mutex held.
    bool stopping() const;

    ProgressDisplayFactory factory_;
    JobPhaseObserver phaseObserver_;
    std::function<bool()> stopCondition_;

    // Shared between the job's thread and the user-interface thread.
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    qint32 total_ = 0;
    qint32 position_ = 0;
    bool open_ = false;
    bool stopRequested_ = false;
    bool exiting_ = false;
    bool asking_ = false;
    // ShowPendingJob was called and BeginProgress not yet.
    bool pending_ = false;

    // The user-interface thread's own.
    std::unique_ptr<ProgressDisplay> display_;
    // display_ is the one ShowPendingJob showed, for the job to take over.
    bool displayPending_ = false;
    // The display on screen while the stop question is open: the question
    // may have come from its Cancel button, so a close meanwhile waits for
    // the answer.
    ProgressDisplay *askingDisplay_ = nullptr;
    std::unique_ptr<ProgressDisplay> retired_;
    HandOffReceiver displayQueue_;
};

// The progress window: a fixed dialog without close box, a bar and
// optionally a Cancel button that asks before it requests a stop.
class TMyProgress : public ProgressDisplay {
public:
    // cancel runs when Cancel is pressed; true when the stop was confirmed.
    // The window stands over owner's window, where there is one, so that a
    // compositor that places windows itself puts it there.
    TMyProgress(bool showCancel, std::function<bool()> cancel, QWidget *owner = nullptr);
    ~TMyProgress() override;
    TMyProgress(const TMyProgress &) = delete;
    TMyProgress &operator=(const TMyProgress &) = delete;

    void SetCaption(const QString &caption) override;
    bool IsShowing() const override;
    void Show() override;
    void BringToFront() override;
    void SetPercent(int percent) override;
    void ShowBusy(const QString &fileName) override;
    QWidget *Window() const override { return form_.get(); }

private:
    void CancelClick();
    void setStaysOnTop(bool onTop);
    // Shows the form, transient for the owner's window.
    void showOverOwner();

    QPointer<QWidget> owner_;
    std::unique_ptr<QWidget> form_;
    QLabel *fileName_ = nullptr; // child of form_
    QProgressBar *bar_ = nullptr; // child of form_
    std::function<bool()> cancel_;
};

} // namespace velloran
