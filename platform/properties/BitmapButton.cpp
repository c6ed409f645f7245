/*
 * Splits a ControlFont between Qt and the button: the font goes to the widget, while colour,
 * character set and pitch stay in members so that they can be read back unchanged. The colour is
 * also translated into the palette for display.
 */
#include "platform/properties/BitmapButton.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace velloran {

namespace {

bool IsSystemColor(std::int32_t color)
{
    return color < 0;
}

// 0x00BBGGRR into Qt's colour.
QColor RgbFromColorRef(std::int32_t color)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const auto value = static_cast<std::uint32_t>(color);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

ControlFont BitmapButton::controlFont() const
{
    return ControlFont{font(), color_, charset_, pitch_};
}

void BitmapButton::setControlFont(const ControlFont &controlFont)
{
    QFont shownFont = controlFont.font;
    // Default and Variable both clear the flag, so the pitch cannot be recovered from the font.
    shownFont.setFixedPitch(controlFont.pitch == FontPitch::Fixed);
    setFont(shownFont);
    color_ = controlFont.color;
    charset_ = controlFont.charset;
    pitch_ = controlFont.pitch;

    QPalette shown = palette();
    shown.setColor(QPalette::ButtonText, IsSystemColor(color_)
                                             ? QApplication::palette(this).color(QPalette::ButtonText)
                                             : RgbFromColorRef(color_));
    setPalette(shown);
}

} // namespace velloran
