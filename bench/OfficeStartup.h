#pragma once

// An office started directly, as the product starts it (headless, on a pipe,
// with the product's profile), but on a pipe of its own and without our
// layers: the floor of a cold start. No office of the product may be running
// meanwhile, since both would use the one profile.

#include "platform/office/OfficeConnection.h"
#include "platform/office/calls/OfficeUno.h"

#include <QProcess>

namespace velloran::bench {

class DirectOffice {
public:
    // Starts the office and waits, polling every few milliseconds, until it
    // answers on its pipe with its desktop.
    explicit DirectOffice(office::OfficeSettings settings);
    // Asks the office to end and waits for it.
    ~DirectOffice();
    DirectOffice(const DirectOffice &) = delete;
    DirectOffice &operator=(const DirectOffice &) = delete;

    // From starting the process to the desktop's answer.
    double startupMs() const { return startupMs_; }
    qint64 processId() const { return process_.processId(); }
    const css::uno::Reference<css::uno::XComponentContext> &context() const { return context_; }
    const css::uno::Reference<css::frame::XDesktop2> &desktop() const { return desktop_; }

private:
    QProcess process_;
    css::uno::Reference<css::uno::XComponentContext> context_;
    css::uno::Reference<css::frame::XDesktop2> desktop_;
    double startupMs_ = 0;
};

} // namespace velloran::bench
