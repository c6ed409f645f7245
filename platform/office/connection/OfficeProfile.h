#pragma once

// What the program sets in the private profile
// of the office it starts, over a new connection.

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace velloran::office::detail {

// The office would mark each deck it opens with a lock file beside it. An
// office that dies leaves those behind, and the next open of the same deck
// would then be refused; a deck the user has open elsewhere would be too.
// The office works on the program's own profile, so the setting is ours.
void disableDocumentLocking(const css::uno::Reference<css::uno::XComponentContext> &context);

// Until a profile records the office's version as seen, the office takes
// itself for newly installed at every start and runs its graphics self-test
// (seconds on these machines); only a start with a window records it, and
// ours never has one.
void recordOfficeVersionSeen(const css::uno::Reference<css::uno::XComponentContext> &context);

} // namespace velloran::office::detail
