#include "platform/office/OfficeThread.h"

#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeRuntime.h"

#include <utility>

namespace velloran::office {

namespace {

const QString kThreadName = QStringLiteral("office");

} // namespace

OfficeThread::OfficeThread(const std::optional<OfficeSettings> &ownOffice)
{
    thread_.setObjectName(kThreadName);
    context_.moveToThread(&thread_);
    thread_.start();
    if (!ownOffice)
        return;
    ownRuntime_ = std::make_unique<detail::Runtime>();
    ownRuntime_->settings = ownOffice;
    post([runtime = ownRuntime_.get()] { detail::bindRuntime(runtime); });
}

OfficeThread::~OfficeThread()
{
    if (!finishing_)
        finish();
    thread_.wait();
}

void OfficeThread::finish()
{
    finishing_ = true;
    // Queued behind the work posted before: a quit from here would end the
    // thread's loop with that work, and the shutdown, still waiting.
    post([this] {
        shutdownOffice();
        detail::bindRuntime(nullptr);
        thread_.quit();
    });
}

void OfficeThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

} // namespace velloran::office
