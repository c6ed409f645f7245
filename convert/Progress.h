#pragma once

// The program-wide progress display. Callers never hold it: BeginProgress
// opens it, StepProgress advances it and reports a stop the user confirmed,
// EndProgress closes it. All state and every decision live in these routines;
// what is shown is a ProgressDisplay, by default the window TMyProgress.

#include <QtGlobal>

#include <functional>
#include <memory>

class QString;
class QWidget;

namespace velloran {

// What the routines show. A front end without widgets supplies its own, for
// example a bar on the terminal, through SetProgressDisplayFactory.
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
};

// Shows nothing: the routines still count, close and report stops.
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

// How BeginProgress makes its display from now on. An empty factory restores
// the default: the window when a QApplication exists, else nothing visible.
void SetProgressDisplayFactory(ProgressDisplayFactory factory);

// Opens a display, not yet shown, for total steps; an open one is closed first.
// Clears a stop request, unless the program is ending.
void BeginProgress(qint32 total, const QString &caption, bool showCancel);

// Advances by delta steps and lets pending events run. True when the caller
// should stop: a stop confirmed during one call is reported from the next.
// Closes the display when the steps reach the total exactly.
bool StepProgress(qint32 delta);

// Closes the display if one is open; a stop request stays.
void EndProgress();

// Acts as a stop the user confirmed, for example on Ctrl-C. Safe to call from
// a signal handler.
void RequestStop();

// A stop for the running job and for every job after it, for a program that
// is ending: also a job that has not yet opened its progress stops at its
// first step. Safe to call from a signal handler.
void RequestStopForExit();

// Whether a stop was confirmed since the last BeginProgress.
bool ProgressStopRequested();

// The progress window while one is open, else null.
QWidget *ProgressWindow();

// The progress window: a fixed dialog without close box, a bar and
// optionally a Cancel button that asks before it requests a stop. Made by
// BeginProgress, one at a time; needs a QApplication.
class TMyProgress : public ProgressDisplay {
public:
    explicit TMyProgress(bool showCancel);
    ~TMyProgress() override;
    TMyProgress(const TMyProgress &) = delete;
    TMyProgress &operator=(const TMyProgress &) = delete;

    void SetCaption(const QString &caption) override;
    bool IsShowing() const override;
    void Show() override;
    void BringToFront() override;
    void SetPercent(int percent) override;

private:
    static void CancelClick();
};

} // namespace velloran
