#pragma once

#include "platform/properties/ControlFont.h"

#include <QPushButton>

namespace velloran {

// The bitmap button kind: a push button whose font, with its colour, character
// set and pitch, the settings file can keep.
class BitmapButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    ControlFont controlFont() const;

    // Takes the font and shows its colour when it is a plain RGB colour; a
    // system colour leaves the style's colour.
    void setControlFont(const ControlFont &controlFont);

private:
    std::int32_t color_ = kColorWindowText;
    std::uint8_t charset_ = kDefaultCharset;
    FontPitch pitch_ = FontPitch::Default;
};

} // namespace velloran
