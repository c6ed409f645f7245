#pragma once

// The floor of a conversion: the office's own work, asked for directly over
// UNO, with none of our layers, no
// stamping and no progress. Open the deck, export at most 10 slides as JPEG
// in the shape the product chooses, make a new presentation of that page size
// with one page per image whose background is that image, store it as
// PowerPoint 97-2003, close.

#include "bench/PhaseClock.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/calls/OfficeUno.h"

#include <QString>

namespace velloran::bench {

// On the office given; imageFolder must exist, and the images are left in it.
PhaseTimes runFloorConversion(const css::uno::Reference<css::uno::XComponentContext> &context, const QString &source,
                              const QString &output, const QString &imageFolder);

// The same on the session's office.
PhaseTimes runFloorConversion(office::OfficeSession &session, const QString &source, const QString &output,
                              const QString &imageFolder);

} // namespace velloran::bench
