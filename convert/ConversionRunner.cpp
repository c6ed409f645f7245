#include "convert/ConversionRunner.h"

#include "platform/office/OfficeThread.h"

#include <utility>

namespace velloran {

ConversionRunner::ConversionRunner(office::OfficeThread &officeThread, QObject *parent)
    : QObject(parent), officeThread_(officeThread), reports_(this)
{
}

void ConversionRunner::start(std::function<ConversionResult(office::OfficeSession &session)> job)
{
    running_ = true;
    officeThread_.post([this, job = std::move(job)](office::OfficeSession &session) {
        try {
            const ConversionResult result = job(session);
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
    reports_.queue([this, emitOutcome] {
        running_ = false;
        emitOutcome();
    });
}

} // namespace velloran
