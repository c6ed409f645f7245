#pragma once

// An office that has just started loads the presentation program and its
// filters only when the first deck needs them. Doing that once, right after
// connecting and off the user-interface thread, spares the first conversion.

#include <com/sun/star/uno/XComponentContext.hpp>

namespace velloran::office::detail {

// Makes, exports, saves and reopens a throwaway presentation in a temporary
// folder, then closes it and removes the folder. A failure only means the
// first deck loads these itself, so it is not reported.
void warmUpPresentations(const css::uno::Reference<css::uno::XComponentContext> &context);

} // namespace velloran::office::detail
