#pragma once

// What a deck says of itself when the office will not load it. The office
// asks for no password for a PowerPoint 97-2003 deck that PowerPoint
// encrypted: it cannot decrypt one, and refuses it as a version it does not
// read.

#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

namespace velloran::office::detail {

// Whether the file at url is a PowerPoint 97-2003 deck whose last edit names
// an encryption session, which only an encrypted deck has. False for any
// other file and for one the office cannot read at all.
bool isEncryptedPowerPoint97(const css::uno::Reference<css::uno::XComponentContext> &context, const rtl::OUString &url);

} // namespace velloran::office::detail
