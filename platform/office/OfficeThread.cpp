#include "platform/office/OfficeThread.h"

#include "platform/office/OfficeConnection.h"

#include <utility>

namespace velloran::office {

namespace {

const QString kThreadName = QStringLiteral("office");

} // namespace

OfficeThread::OfficeThread()
{
    thread_.setObjectName(kThreadName);
    context_.moveToThread(&thread_);
    thread_.start();
}

OfficeThread::~OfficeThread()
{
    // Queued behind the work posted before: a quit from here would end the
    // thread's loop with that work, and the shutdown, still waiting.
    post([this] {
        shutdownOffice();
        thread_.quit();
    });
    thread_.wait();
}

void OfficeThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

} // namespace velloran::office
