#include "ImageTestSupport.h"

#include "convert/SlideImage.h"
#include "platform/core/AppError.h"
#include "platform/jpeg/Jpeg.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QTemporaryDir>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velloran::test {
namespace {

constexpr QSize kSlideSize {800, 600};
// 14 points at 96 dpi.
constexpr int kStampPixels = 19;
const QString kChinesePart = QStringLiteral("承接各种软件开发项目：");

// Walks a line of stamped text: s runs along the line from its reference
// point, t across it from the top of the character cells downwards.
class TextBand {
public:
    // The line slopes down to the right by degreesDown.
    TextBand(QPoint origin, int degreesDown) : origin_(origin), degreesDown_(degreesDown) {}
    // -10 degrees counter-clockwise is 10 degrees clockwise on screen.
    explicit TextBand(QPoint origin) : TextBand(origin, -StampAngleDegrees) {}

    QPoint at(double s, double t) const
    {
        const double a = qDegreesToRadians(static_cast<double>(degreesDown_));
        return QPoint(qRound(origin_.x() + s * std::cos(a) - t * std::sin(a)),
                      qRound(origin_.y() + s * std::sin(a) + t * std::cos(a)));
    }

    int count(double from, double to, const std::function<bool(QPoint)> &test) const
    {
        int found = 0;
        for (double s = from; s < to; s += 1) {
            for (double t = 0; t < kStampPixels; t += 1)
                found += test(at(s, t)) ? 1 : 0;
        }
        return found;
    }

private:
    QPoint origin_;
    int degreesDown_;
};

int countInRect(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &test)
{
    int found = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            found += test(image.pixel(x, y)) ? 1 : 0;
    }
    return found;
}

class StampTest : public testing::Test {
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }

    // The stamp drawn on the picture in memory, and written to a file.
    QImage stamped(QImage image)
    {
        StampAndSaveBitmap(image, path(QStringLiteral("stamped.jpg")), StampFontPoints);
        return image;
    }

    QTemporaryDir dir_;
};

TEST_F(StampTest, FontIsARegularSongTypefaceOf19PixelsFor14Points)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96);
    const QFont font = StampFont(StampFontPoints);
    const QFontInfo info(font);
    EXPECT_EQ(info.pixelSize(), kStampPixels);
    EXPECT_TRUE(info.family() == QLatin1String("AR PL SungtiL GB")
                || info.family() == QLatin1String("Noto Serif CJK SC"))
        << info.family().toStdString();
    EXPECT_EQ(info.weight(), QFont::Normal);
    EXPECT_FALSE(info.italic());
    EXPECT_FALSE(info.underline());
    EXPECT_FALSE(info.strikeOut());
}

TEST_F(StampTest, FontHasAGlyphForEveryCharacterOfBothLines)
{
    const QRawFont raw = QRawFont::fromFont(StampFont(StampFontPoints));
    for (const QString &line : {StampFirstLine, StampSecondLine}) {
        for (const QChar c : line)
            EXPECT_TRUE(raw.supportsCharacter(c)) << QString(c).toStdString();
    }
}

TEST_F(StampTest, ChineseCharactersAreDrawnAsTheirOwnGlyphs)
{
    // A missing glyph is drawn as the same box for every character.
    std::vector<QImage> renderings;
    for (const QChar c : kChinesePart) {
        QImage image(2 * kStampPixels, 2 * kStampPixels, QImage::Format_RGB888);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setFont(StampFont(StampFontPoints));
            painter.setPen(Qt::black);
            DrawAngledText(painter, QString(c), 0, 0, 0);
        }
        EXPECT_GT(countInRect(image, image.rect(), [](QRgb p) { return qRed(p) < 128; }), 0)
            << QString(c).toStdString();
        for (const QImage &earlier : renderings)
            EXPECT_NE(image, earlier) << QString(c).toStdString();
        renderings.push_back(image);
    }
}

TEST_F(StampTest, FirstLineJoinsTheFullWidthColonAndTheContactWithoutBlanks)
{
    EXPECT_TRUE(StampFirstLine.startsWith(kChinesePart + QStringLiteral("Email:") + StampEmail));
    EXPECT_EQ(kChinesePart.back(), QChar(0xFF1A));
    EXPECT_EQ(StampSecondLine, QStringLiteral("QQ:") + StampImNumber);
    EXPECT_FALSE(StampEmail.isEmpty());
    EXPECT_FALSE(StampImNumber.isEmpty());
}

TEST_F(StampTest, LinesRunFromTheirReferencePointsDownAtTenDegreesInPureRed)
{
    // The stamp's place and colour written out, not taken from the program.
    // On black, every pixel the pen touches shows its colour unmixed.
    QImage original(800, 600, QImage::Format_RGB888);
    original.fill(Qt::black);
    const QImage image = stamped(original);
    const auto red = [&](QPoint p) { return isStampRed(image.pixel(p)); };

    struct Line {
        const char *name;
        QPoint origin;
        std::vector<double> windowStarts;
    };
    const Line lines[] = {
        {"first", {50, 200}, {0, 100, 200, 300, 400}},
        {"second", {50, 300}, {0, 40, 80}},
    };
    constexpr double kWindow = 20;
    for (const Line &line : lines) {
        const TextBand band(line.origin, 10);
        for (const double start : line.windowStarts)
            EXPECT_GT(band.count(start, start + kWindow, red), 0) << line.name << " at " << start;
    }

    // The cores of the first line's Chinese glyphs are (255, 0, 0) itself,
    // and no pixel anywhere has any green or blue in it.
    constexpr int kGlyphCores = 10;
    const auto pureRed = [&](QPoint p) { return image.pixel(p) == qRgb(255, 0, 0); };
    EXPECT_GT(TextBand({50, 200}, 10).count(0, 220, pureRed), kGlyphCores);
    EXPECT_EQ(countInRect(image, image.rect(), [](QRgb p) { return qGreen(p) != 0 || qBlue(p) != 0; }), 0);

    // Nothing is drawn above y = 180 where the lines begin.
    const QRect aboveLines(50, 0, 251, 180);
    EXPECT_EQ(image.copy(aboveLines), original.copy(aboveLines));
    // Where the first line would lie if it ran level, 300 pixels on.
    EXPECT_EQ(countInRect(image, QRect(340, 200, 40, 19), isStampRed), 0);
}

TEST_F(StampTest, PictureShowsAboveLeftOfTheTextAndBetweenItsStrokes)
{
    const QImage original = gradientImage(kSlideSize.width(), kSlideSize.height());
    const QImage image = stamped(original);
    EXPECT_EQ(image.size(), original.size());

    // The cells hang below and to the right of their corner; antialiasing may
    // touch a pixel or two beyond.
    const QRect aboveLines(0, 0, kSlideSize.width(), StampFirstLineOrigin.y() - 3);
    const QRect leftOfLines(0, 0, StampFirstLineOrigin.x() - 6, kSlideSize.height());
    for (const QRect &untouched : {aboveLines, leftOfLines})
        EXPECT_EQ(image.copy(untouched), original.copy(untouched));

    const TextBand band(StampFirstLineOrigin);
    const auto unchanged = [&](QPoint p) { return image.pixel(p) == original.pixel(p); };
    const int cellPixels = band.count(0, 400, [](QPoint) { return true; });
    EXPECT_GT(band.count(0, 400, unchanged), cellPixels / 3);
}

TEST_F(StampTest, PictureResolutionDoesNotChangeTheTextSize)
{
    QImage fine = gradientImage(kSlideSize.width(), kSlideSize.height());
    constexpr int kDotsPerMeterAt300Dpi = 11811;
    fine.setDotsPerMeterX(kDotsPerMeterAt300Dpi);
    fine.setDotsPerMeterY(kDotsPerMeterAt300Dpi);
    const QImage plain = gradientImage(kSlideSize.width(), kSlideSize.height());

    EXPECT_EQ(stamped(fine).convertToFormat(QImage::Format_RGB888),
              stamped(plain).convertToFormat(QImage::Format_RGB888));
}

TEST_F(StampTest, StampedFileKeepsItsSizeAndShowsTheRedLines)
{
    const QSize sizes[] = {kSlideSize, {1024, 768}, {120, 80}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString name = path(QStringLiteral("幻灯片1.jpg"));
        const QImage original = greyImage(size.width(), size.height());
        jpeg::WriteJpegFile(original, name, jpeg::MaxQuality);

        StampSlideImage(name);

        const QImage result = jpeg::ReadJpegFile(name);
        ASSERT_EQ(result.size(), size);
        if (size.height() <= StampSecondLineOrigin.y())
            continue;
        const auto reddish = [&](QPoint p) { return isReddish(result.pixel(p)); };
        EXPECT_GT(TextBand(StampFirstLineOrigin).count(0, 100, reddish), 0);
        EXPECT_GT(TextBand(StampSecondLineOrigin).count(0, 100, reddish), 0);
        // Far from the text, quality 100 keeps the grey.
        const QRect farAbove(0, 0, size.width(), StampFirstLineOrigin.y() - 10);
        EXPECT_EQ(countInRect(result, farAbove, [](QRgb p) { return std::abs(qRed(p) - 128) > 3; }), 0);
    }
}

TEST_F(StampTest, DamagedSlideRaisesErrorAndStaysAsItWas)
{
    const QString name = path(QStringLiteral("幻灯片2.jpg"));
    jpeg::WriteJpegFile(greyImage(80, 60), name, jpeg::MaxQuality);
    const QByteArray truncated = readBytes(name).left(300);
    writeBytes(name, truncated);

    try {
        StampSlideImage(name);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(name)) << error.what();
    }
    EXPECT_EQ(readBytes(name), truncated);
}

} // namespace
} // namespace velloran::test
