/*
 * Starts an office, polls its pipe until it hands over a component context and a desktop, and
 * keeps the time this took. A UNO failure on the way leaves the constructor as an AppError. The
 * destructor goes the other way: it asks the desktop to terminate, drops the references, then
 * waits and kills the process if need be.
 */
#include "bench/OfficeStartup.h"

#include "platform/core/AppError.h"
#include "platform/office/connection/OfficeProcess.h"
#include "platform/office/OfficeConnection.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <QDeadlineTimer>

#include <chrono>
#include <csignal>
#include <sys/prctl.h>

namespace velloran::bench {

namespace {

using namespace std::chrono_literals;
using Millis = std::chrono::duration<double, std::milli>;

constexpr auto kPoll = 5ms;
constexpr auto kStartLimit = 60s;
constexpr auto kExitWait = 10s;
const QString kPipeSuffix = QStringLiteral("-direct");
const QString kNoAnswer = QStringLiteral("办公套件没有在管道 %s 上应答");
const QString kStartFailed = QStringLiteral("启动办公套件失败：%s");

const css::uno::Reference<css::uno::XComponentContext> &localContext()
{
    office::bootstrapOfficeRuntime();
    static const css::uno::Reference<css::uno::XComponentContext> context =
        cppu::defaultBootstrap_InitialComponentContext();
    return context;
}

// The office's component context once it answers on the pipe, else null.
css::uno::Reference<css::uno::XComponentContext> tryContext(const QString &pipe)
{
    const office::OUString url =
        "uno:pipe,name=" + office::detail::toOUString(pipe) + ";urp;StarOffice.ComponentContext";
    // Only a refused connection means "not yet"; other UNO exceptions pass to the constructor and
    // end the start.
    try {
        return css::uno::Reference<css::uno::XComponentContext>(
            css::bridge::UnoUrlResolver::create(localContext())->resolve(url), css::uno::UNO_QUERY_THROW);
    } catch (const css::connection::NoConnectException &) {
        return {};
    }
}

} // namespace

DirectOffice::DirectOffice(office::OfficeSettings settings)
{
    settings.pipeName += kPipeSuffix;
    const QString pipe = settings.pipeName;
    // Sets up our own UNO runtime before the clock starts, so that its cost stays out of
    // startupMs_.
    localContext();
    process_.setProgram(settings.officeProgram);
    process_.setArguments(office::detail::officeArguments(settings));
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before exec and outlasts it: the kernel kills the process when the thread
    // that started it ends.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });

    const auto started = std::chrono::steady_clock::now();
    process_.start();
    const QDeadlineTimer deadline(kStartLimit);
    try {
        while (!(context_ = tryContext(pipe)).is()) {
            // After a throw the destructor's body does not run; process_ is destroyed as a member,
            // and QProcess then kills an office still running.
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                throw AppError(formatMessage(kNoAnswer, pipe));
            // Serves as the pause between tries, but returns early when the process ends, so the
            // check above sees it at once.
            process_.waitForFinished(static_cast<int>(kPoll.count()));
        }
        desktop_ = css::frame::Desktop::create(context_);
    } catch (const css::uno::Exception &error) {
        throw AppError(formatMessage(kStartFailed, office::detail::toQString(error.Message)));
    }
    startupMs_ = Millis(std::chrono::steady_clock::now() - started).count();
}

DirectOffice::~DirectOffice()
{
    try {
        if (desktop_.is())
            desktop_->terminate();
    } catch (const css::uno::Exception &) {
        // The office may drop the bridge before it answers.
    }
    desktop_.clear();
    context_.clear();
    if (!process_.waitForFinished(static_cast<int>(std::chrono::milliseconds(kExitWait).count())))
        process_.kill();
    // Collects the process after a kill; returns at once if it has already ended.
    process_.waitForFinished();
}

} // namespace velloran::bench
