#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <initializer_list>
#include <memory>
#include <vector>

namespace velloran {

// Turns the first of the signals that ask the program to end (Ctrl-C,
// SIGTERM, a closed terminal) into an event of the event loop, so that the
// program ends its own way: its windows close, its office is asked to quit.
// The handler only writes to a pipe. From the first on, every one of these
// signals takes its default action again, so a second one ends the program at
// once. One at a time: the handler knows a single pipe.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // Whether one of the signals has come, also while its event waits.
    static bool arrived();

signals:
    // Once, from the event loop, for the first signal.
    void received();

private:
    void onPipe();
    void restoreDefaults() const;

    std::vector<int> signalNumbers_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool received_ = false;
};

} // namespace velloran
