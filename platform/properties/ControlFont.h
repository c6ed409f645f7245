#pragma once

#include <QFont>

#include <cstdint>

namespace velloran {

// The pitch a font asks for. Qt only knows fixed or not, so the difference
// between "default" and "variable" lives here.
enum class FontPitch : std::uint8_t { Default = 0, Fixed = 1, Variable = 2 };

// The window-text system colour: the high byte marks a system colour, the low
// byte is its index.
inline constexpr std::int32_t kColorWindowText = std::int32_t(0xFF000008u);

// The character set that means "whatever the system uses".
inline constexpr std::uint8_t kDefaultCharset = 1;

// A control's font as the settings file keeps it: Qt's font together with what
// Qt's font does not carry. Where the font is shown, Qt's fixed-pitch flag is
// set from pitch.
struct ControlFont {
    QFont font;
    // 0x00BBGGRR, or, when negative, a system colour whose index is the low byte.
    std::int32_t color = kColorWindowText;
    std::uint8_t charset = kDefaultCharset;
    FontPitch pitch = FontPitch::Default;
};

} // namespace velloran
