/*
 * Carries a callable to the receiver's thread as a posted event. queue wraps it and marks the
 * hand-off before posting; event takes over before it reads even the event's type. Both marks must
 * use the receiver itself as token to pair up.
 */
#include "platform/core/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <utility>

namespace velloran {

namespace {

QEvent::Type workEventType()
{
    // Registered once, on first use; senders racing here wait for the static and get the same
    // type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class WorkEvent : public QEvent {
public:
    explicit WorkEvent(std::function<void()> work) : QEvent(workEventType()), work_(std::move(work)) {}

    void run() const { work_(); }

private:
    const std::function<void()> work_;
};

} // namespace

void HandOffReceiver::queue(std::function<void()> work)
{
    auto event = std::make_unique<WorkEvent>(std::move(work));
    handOff(this);
    // The event queue owns what it is given.
    QCoreApplication::postEvent(this, event.release());
}

bool HandOffReceiver::event(QEvent *event)
{
    takeOver(this);
    if (event->type() != workEventType())
        return QObject::event(event);
    static_cast<const WorkEvent *>(event)->run();
    return true;
}

} // namespace velloran
