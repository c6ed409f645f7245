/*
 * Runs StampPipeline over folders of generated JPEG slides and compares the files left on disk
 * with what StampSlideImage yields when called directly. The fixture writes the slides and
 * remembers their bytes. A test then hands the names to a pipeline, waits by index, and reads the
 * files back. Between them the tests cover a full run, a damaged picture in the middle, and a
 * pipeline destroyed with work left.
 */
#include "ImageTestSupport.h"

#include "convert/SlideImage.h"
#include "convert/StampPipeline.h"
#include "platform/core/AppError.h"
#include "platform/jpeg/Jpeg.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velloran::test {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Slide pictures in a folder; the one at damagedIndex cut short.
class StampPipelineTest : public testing::Test {
protected:
    QStringList writeSlides(int count, int damagedIndex = -1)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name = dir_.filePath(QStringLiteral("幻灯片%1.jpg").arg(i + 1));
            jpeg::WriteJpegFile(greyImage(kWidth, kHeight), name, jpeg::MaxQuality);
            // 300 bytes cut a maximum-quality 800x600 JPEG short. The bytes are remembered only
            // after the cut, so originals_ holds the damaged file as the pipeline finds it.
            if (i == damagedIndex)
                writeBytes(name, readBytes(name).left(300));
            names << name;
            originals_ << readBytes(name);
        }
        return names;
    }

    // The same as stamping the file on this thread.
    QByteArray stampedHere(const QString &name)
    {
        // Stamping a copy leaves the named slide unstamped for the pipeline.
        const QString copy = dir_.filePath(QStringLiteral("here.jpg"));
        writeBytes(copy, readBytes(name));
        StampSlideImage(copy);
        return readBytes(copy);
    }

    QTemporaryDir dir_;
    QList<QByteArray> originals_;
};

TEST_F(StampPipelineTest, StampsEveryPictureAsTheMainThreadWould)
{
    const QStringList names = writeSlides(3);
    const QByteArray expected = stampedHere(names[0]);
    {
        // The inner scope destroys the pipeline before the files are read.
        StampPipeline stamping(names);
        for (int i = 0; i < names.size(); ++i)
            stamping.waitFor(i);
    }
    for (const QString &name : names)
        EXPECT_EQ(readBytes(name), expected) << name.toStdString();
}

TEST_F(StampPipelineTest, ErrorComesWithItsPictureAndStopsTheRest)
{
    const QStringList names = writeSlides(3, 1);
    StampPipeline stamping(names);
    stamping.waitFor(0);
    try {
        stamping.waitFor(1);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(names[1])) << error.what();
    }
    EXPECT_NE(readBytes(names[0]), originals_[0]);
    EXPECT_EQ(readBytes(names[1]), originals_[1]);
    // Picture 2 was never waited for, yet must be untouched once waitFor(1) has thrown.
    EXPECT_EQ(readBytes(names[2]), originals_[2]);
}

// A stopped conversion leaves the pipeline with pictures to go: it ends
// without waiting for them all, and leaves no picture half-written.
TEST_F(StampPipelineTest, EndingEarlyLeavesEachPictureWholeAndReadable)
{
    const QStringList names = writeSlides(10);
    {
        StampPipeline stamping(names);
        stamping.waitFor(0);
    }
    for (int i = 0; i < names.size(); ++i) {
        const QImage image = jpeg::ReadJpegFile(names[i]);
        EXPECT_EQ(image.size(), QSize(kWidth, kHeight)) << i;
    }
}

} // namespace
} // namespace velloran::test
