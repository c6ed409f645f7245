#include "convert/ConversionRunner.h"

#include "platform/office/OfficeThread.h"

#include <utility>

namespace velloran {

ConversionRunner::ConversionRunner(office::OfficeThread &officeThread, QObject *parent)
    : QObject(parent), officeThread_(officeThread)
{
}

void ConversionRunner::start(std::function<ConversionResult()> job)
{
    running_ = true;
    officeThread_.post([this, job = std::move(job)] {
        try {
            const ConversionResult result = job();
            report([this, result] { emit finished(result); });
        } catch (...) {
            report([this, error = std::current_exception()] { emit failed(error); });
        }
    });
}

// Queued to this object's thread, so that the outcomes arrive there in the
// order the jobs ended.
void ConversionRunner::report(const std::function<void()> &emitOutcome)
{
    QMetaObject::invokeMethod(
        this,
        [this, emitOutcome] {
            running_ = false;
            emitOutcome();
        },
        Qt::QueuedConnection);
}

} // namespace velloran
