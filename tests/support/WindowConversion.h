#pragma once

// Pressing the main window's convert button as a user does, and waiting,
// through the event loop, for the conversion it started on the office thread
// to end and show its outcome.

#include "app/MainWindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace velloran::test {

// Bounds the wait for the event; never the time a conversion takes.
inline constexpr int kConversionWaitMs = 300000;

inline QPushButton *convertButton(const TFrmwordtopdf &window)
{
    return window.findChild<QPushButton *>(QStringLiteral("btnexp"));
}

// Only for a press that starts a conversion: true once it has ended.
inline bool convertInWindow(TFrmwordtopdf &window)
{
    QSignalSpy ended(&window, &TFrmwordtopdf::conversionEnded);
    QTest::mouseClick(convertButton(window), Qt::LeftButton);
    return !ended.isEmpty() || ended.wait(kConversionWaitMs);
}

} // namespace velloran::test
