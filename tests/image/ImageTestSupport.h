#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velloran::test {

// A picture with something to see in every pixel: a smooth, dark colour
// gradient in which no pixel is red.
QImage gradientImage(int width, int height);

// A flat grey picture, on which red text stands out even after JPEG's colour
// subsampling.
QImage greyImage(int width, int height);

QByteArray readBytes(const QString &fileName);
void writeBytes(const QString &fileName, const QByteArray &bytes);

// Stamp red, or mostly so at a glyph's edge, before any JPEG encoding.
bool isStampRed(QRgb pixel);
// Clearly red after JPEG encoding on the grey picture.
bool isReddish(QRgb pixel);

} // namespace velloran::test
