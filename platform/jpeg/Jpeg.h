#pragma once

// JPEG files read and written with libjpeg. Every libjpeg failure, also a
// warning about damaged data, becomes an AppError naming the file; libjpeg
// never ends the process.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velloran::jpeg {

// The best quality libjpeg offers.
inline constexpr int MaxQuality = 100;

// Decodes the whole file at full size into 24-bit RGB (QImage::Format_RGB888).
QImage ReadJpegFile(const QString &fileName);

// What a JPEG stream holds, read from its header alone.
struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0; // 1 grey, 3 colour, 4 CMYK
};

// The frame of the JPEG stream in data; AppError naming fileName when data
// is no JPEG stream.
JpegFrame ReadJpegFrame(const QByteArray &data, const QString &fileName);

// Encodes the image in colour with libjpeg's default settings, the given
// quality and baseline tables (sequential, not progressive). The file is
// replaced only once the whole image is written, so a failure leaves the
// earlier file as it was.
void WriteJpegFile(const QImage &image, const QString &fileName, int quality);

} // namespace velloran::jpeg
