#pragma once

// What the office is told when a document it
// loads would ask the user something.

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <cppuhelper/implbase1.hxx>

#include <mutex>

namespace velloran::office::detail {

// Refuses everything the office would ask about, so that nothing ever waits
// for input, and remembers whether a password was asked for. The office
// asks on a thread of its own.
class AbortingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    void SAL_CALL handle(const css::uno::Reference<css::task::XInteractionRequest> &request) override;
    bool passwordAsked() const;

private:
    mutable std::mutex mutex_;
    bool passwordAsked_ = false;
};

} // namespace velloran::office::detail
