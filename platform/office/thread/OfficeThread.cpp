#include "platform/office/OfficeThread.h"

#include "platform/core/ThreadHandOff.h"

#include <utility>

namespace velloran::office {

OfficeThread::OfficeThread(const OfficeSettings &settings) : session_(std::make_unique<OfficeSession>(settings))
{
    thread_.setObjectName(QLatin1String(kOfficeThreadName));
    context_.moveToThread(&thread_);
    thread_.start();
}

OfficeThread::~OfficeThread()
{
    if (!finishing_)
        finish();
    thread_.wait();
    takeOver(this);
}

void OfficeThread::finish()
{
    finishing_ = true;
    // Queued behind the work posted before: a quit from here would end the
    // thread's loop with that work, and the shutdown, still waiting.
    post([this](OfficeSession &session) {
        session.shutdown();
        handOff(this);
        thread_.quit();
    });
}

void OfficeThread::post(std::function<void(OfficeSession &session)> work)
{
    context_.queue([this, work = std::move(work)] { work(*session_); });
}

} // namespace velloran::office
