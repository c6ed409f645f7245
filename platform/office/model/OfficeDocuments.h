#pragma once

// How the layer makes and loads presentations in the office: as bare
// document models, without the frame, window and view that loading through
// the office's desktop gives every document. No presentation here is ever
// shown, and the first view of each kind costs a new office more than
// opening the deck itself.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <variant>

namespace velloran::office::detail {

// A new, empty presentation. Impress gives it its first slide when its
// pages are first asked for.
css::uno::Reference<css::lang::XComponent> createPresentation(const css::uno::Reference<css::uno::XComponentContext> &context);

// Why the office would not load a file as a presentation.
enum class LoadRefusal {
    UnknownFormat,  // no format of the office reads it
    OtherDocument,  // a format of another kind of document reads it
};

// The file at url, loaded as a presentation with the given load arguments,
// or why it was not. A load that fails passes its exception on and leaves
// nothing open.
std::variant<css::uno::Reference<css::lang::XComponent>, LoadRefusal>
loadPresentation(const css::uno::Reference<css::uno::XComponentContext> &context, const rtl::OUString &url,
                 const css::uno::Sequence<css::beans::PropertyValue> &arguments);

} // namespace velloran::office::detail
