/*
 * Runs stamping, JPEG files and job progress without creating an application object in any test.
 * Stamping has to fail with AppError and leave the disk as it was, while JPEG reading and writing
 * and progress counting have to work.
 */
#include "convert/Progress.h"
#include "convert/SlideImage.h"
#include "platform/core/AppError.h"
#include "platform/jpeg/Jpeg.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velloran {
namespace {

// Gives an empty array when the file cannot be opened, so a slide that vanished would differ from
// its earlier bytes.
QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Headless, StampingRaisesAnErrorInsteadOfAborting)
{
    const QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("幻灯片1.jpg"));
    QImage image(80, 60, QImage::Format_RGB888);
    image.fill(Qt::gray);
    jpeg::WriteJpegFile(image, name, jpeg::MaxQuality);
    const QByteArray before = contentsOf(name);

    EXPECT_THROW(StampSlideImage(name), AppError);
    EXPECT_EQ(contentsOf(name), before);

    // The target does not exist beforehand, so this shows that a failed stamp creates no output.
    const QString other = dir.filePath(QStringLiteral("other.jpg"));
    EXPECT_THROW(StampAndSaveBitmap(image, other, StampFontPoints), AppError);
    EXPECT_FALSE(QFile::exists(other));
}

TEST(Headless, JpegFilesNeedNoGraphicalApplication)
{
    const QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.jpg"));
    QImage image(30, 20, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    jpeg::WriteJpegFile(image, name, jpeg::MaxQuality);
    EXPECT_EQ(jpeg::ReadJpegFile(name).size(), image.size());
}

// Opening a widget here would abort the program.
TEST(Headless, ProgressCountsAndStopsWithoutAWindow)
{
    JobProgress progress;
    progress.BeginProgress(3, QStringLiteral("正在扫描"), true);
    EXPECT_EQ(progress.ProgressWindow(), nullptr);
    EXPECT_FALSE(progress.StepProgress(1));
    // The stop request holds: both later steps report it, not just the first.
    progress.RequestStop();
    EXPECT_TRUE(progress.StepProgress(1));
    EXPECT_TRUE(progress.StepProgress(1));
    progress.EndProgress();

    // A second run on the same object starts without the earlier stop request, and stepping
    // through all 3 at once still returns false.
    progress.BeginProgress(3, QStringLiteral("正在扫描"), true);
    EXPECT_FALSE(progress.StepProgress(3));
    progress.EndProgress();
}

} // namespace
} // namespace velloran
