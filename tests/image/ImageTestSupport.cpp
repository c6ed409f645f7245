/*
 * Makes the pictures the image tests encode, moves raw file bytes to and from disk with failures
 * reported to GoogleTest, and sorts pixels by their redness.
 */
#include "ImageTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velloran::test {

// Red and green stay between 0 and 99 while blue is fixed at 100, so red never leads: at width 64,
// x = 63 gives red 98.
QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 100 / width, y * 100 / height, 100));
    }
    return image;
}

QImage greyImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(qRgb(128, 128, 128));
    return image;
}

QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

// A failed ASSERT returns from this helper only; the calling test goes on.
void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool isStampRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool isReddish(QRgb pixel)
{
    return qRed(pixel) > qGreen(pixel) + 50 && qRed(pixel) > qBlue(pixel) + 50;
}

} // namespace velloran::test
