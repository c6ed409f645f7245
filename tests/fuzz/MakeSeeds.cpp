// Writes the fuzzing run's first inputs: small slide pictures of the kinds the
// stamping meets, made here so that nothing is kept in the repository.
#include "platform/jpeg/Jpeg.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

// Fills the whole image first, because a QImage made from a size and format starts with undefined
// pixels. The yellow block is centred: a 16 by 16 picture gets an 8 by 8 block at (4, 4).
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 160));
    painter.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), Qt::yellow);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    // An existing folder counts as success, so the seeds can be written again into the same
    // corpus.
    if (!QDir().mkpath(corpus.path()))
        return 1;

    velloran::jpeg::WriteJpegFile(picture(16, 16), corpus.filePath(QStringLiteral("baseline.jpg")),
                                  velloran::jpeg::MaxQuality);
    velloran::jpeg::WriteJpegFile(picture(40, 24), corpus.filePath(QStringLiteral("low.jpg")), 20);

    // Goes through QImageWriter, which offers a progressive switch and here also takes a
    // one-channel picture.
    QImageWriter progressive(corpus.filePath(QStringLiteral("progressive.jpg")), "jpeg");
    progressive.setProgressiveScanWrite(true);
    QImageWriter grey(corpus.filePath(QStringLiteral("grey.jpg")), "jpeg");
    // If the progressive file fails, the grey one is not attempted and the exit code is 1.
    const bool written = progressive.write(picture(24, 16))
        && grey.write(picture(16, 8).convertToFormat(QImage::Format_Grayscale8));
    return written ? 0 : 1;
}
