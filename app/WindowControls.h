#pragma once

// The main window's controls: its font, and buttons, boxes and edits made at
// fixed places, as the layout was drawn.

#include <QFont>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QKeySequence;
class QPushButton;

namespace velloran {

// A Song face of 12 pixels, as the layout was drawn with.
QFont WindowFont();

template <typename Widget>
Widget *MakeControl(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

// A button that Enter presses only while it has the focus or is the default.
QPushButton *MakeButton(QWidget *parent, const char *name, const char *caption, const QRect &geometry);

// A box across the whole width of its parent.
QGroupBox *MakeGroupBox(QWidget *parent, const char *name, const char *caption, int top, int height);

// Presses the button on keys, named in its tooltip: the caption stays as
// written, so no mnemonic can be marked in it.
void SetButtonKeys(QPushButton &button, const QKeySequence &keys);

} // namespace velloran
