/*
 * Answers the office's questions without a user: handle() selects the abort continuation, and a
 * mutex guards the password flag, which one thread may set while another reads it.
 */
#include "platform/office/calls/OfficeInteraction.h"

#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>

namespace velloran::office::detail {

void AbortingInteractionHandler::handle(const css::uno::Reference<css::task::XInteractionRequest> &request)
{
    if (request->getRequest().isExtractableTo(cppu::UnoType<css::task::PasswordRequest>::get())) {
        const std::lock_guard lock(mutex_);
        passwordAsked_ = true;
    }
    // The first continuation that supports abort is selected and ends the search; a request
    // offering none returns unanswered.
    for (const auto &continuation : request->getContinuations()) {
        const css::uno::Reference<css::task::XInteractionAbort> abort(continuation, css::uno::UNO_QUERY);
        if (abort.is()) {
            abort->select();
            return;
        }
    }
}

bool AbortingInteractionHandler::passwordAsked() const
{
    const std::lock_guard lock(mutex_);
    return passwordAsked_;
}

} // namespace velloran::office::detail
