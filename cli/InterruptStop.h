#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace velloran::cli {

// Turns Ctrl-C (SIGINT) and SIGTERM into a confirmed stop of the running
// job. The signal handler only writes to a pipe; the stop is requested from
// the event loop, which the job runs after every slide.
class InterruptStop : public QObject {
    Q_OBJECT
public:
    explicit InterruptStop(QObject *parent = nullptr);
    ~InterruptStop() override;
    InterruptStop(const InterruptStop &) = delete;
    InterruptStop &operator=(const InterruptStop &) = delete;

    bool interrupted() const { return interrupted_; }

private:
    void onSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool interrupted_ = false;
};

} // namespace velloran::cli
