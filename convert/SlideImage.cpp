/*
 * Draws two slanted lines of text on a picture and writes it as a JPEG, by way of stampAndSave for
 * each public stamping routine. The font's pixel size depends on the screen, so there are two ways
 * to it: StampFont asks the screen directly, while PrepareStampFont stores the size in an atomic
 * from which StampFontSize::prepared takes a copy for a job on another thread. PrepareStampFont
 * must therefore have run before the first prepared().
 */
#include "convert/SlideImage.h"

#include "platform/core/AppError.h"
#include "platform/jpeg/Jpeg.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStringList>

#include <atomic>
#include <stdexcept>

namespace velloran {

const QString StampEmail = QStringLiteral(VELLORAN_STAMP_EMAIL);
const QString StampImNumber = QStringLiteral(VELLORAN_STAMP_IM_NUMBER);

// Built from the constants above, which must stay defined before these two: globals in one source
// file are initialised in the order of their definitions.
const QString StampFirstLine = QStringLiteral("承接各种软件开发项目：Email:") + StampEmail;
const QString StampSecondLine = QStringLiteral("QQ:") + StampImNumber;

namespace {

const QString kNoGuiApplication =
    QStringLiteral("绘制图片文字需要先创建 QGuiApplication");

// "宋体" itself where it is installed, else the Song faces Debian ships.
const QStringList kStampFamilies {QStringLiteral("宋体"), QStringLiteral("AR PL SungtiL GB"),
                                  QStringLiteral("Noto Serif CJK SC")};

const QColor kStampColour {255, 0, 0};

constexpr qreal kPointsPerInch = 72;
constexpr qreal kDefaultDotsPerInch = 96;

// The cast gives null both when there is no application object and when it is only a
// QCoreApplication, so both cases raise the error.
void requireGuiApplication()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw AppError(kNoGuiApplication);
}

qreal logicalDotsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : kDefaultDotsPerInch;
}

QFont songFont(int pixelSize)
{
    QFont font;
    font.setFamilies(kStampFamilies);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

void stampAndSave(QImage &image, const QString &fileName, const QFont &font)
{
    {
        // The inner block ends the painter before the image is written, so that all drawing is
        // finished and the image is no longer being painted on.
        QPainter painter(&image);
        painter.setPen(kStampColour);
        painter.setFont(font);
        DrawAngledText(painter, StampFirstLine, StampFirstLineOrigin.x(), StampFirstLineOrigin.y(),
                       StampAngleDegrees);
        DrawAngledText(painter, StampSecondLine, StampSecondLineOrigin.x(), StampSecondLineOrigin.y(),
                       StampAngleDegrees);
    }
    jpeg::WriteJpegFile(image, fileName, jpeg::MaxQuality);
}

// The stamp's size in pixels for the screen, the only part of the font that
// asks the user-interface thread; 0 until it is prepared.
std::atomic<int> preparedPixelSize{0};

// A point is 1/72 inch: 14 points at 96 dpi are 18.67, rounded to 19 pixels; at 120 dpi they are
// 23.
int pixelSizeFor(int pointSize)
{
    return qRound(pointSize * logicalDotsPerInch() / kPointsPerInch);
}

} // namespace

QFont StampFont(int pointSize)
{
    requireGuiApplication();
    return songFont(pixelSizeFor(pointSize));
}

void PrepareStampFont()
{
    requireGuiApplication();
    preparedPixelSize = pixelSizeFor(StampFontPoints);
}

StampFontSize StampFontSize::prepared()
{
    // Read once, so that the value tested is the value used even if PrepareStampFont stores
    // another in between.
    const int pixelSize = preparedPixelSize;
    if (pixelSize == 0)
        throw std::logic_error("the stamp font is used before it was prepared");
    return StampFontSize(pixelSize);
}

QFont StampFontSize::font() const
{
    return songFont(pixelSize_);
}

// Goes through StampFont and so asks the screen, which ties it to the user-interface thread.
void StampSlideImage(const QString &name)
{
    StampSlideImage(name, StampFont(StampFontPoints));
}

// The file is decoded, drawn on and encoded again in place, so a second call would stamp and
// compress an already stamped picture.
void StampSlideImage(const QString &name, const QFont &font)
{
    QImage bitmap = jpeg::ReadJpegFile(name);
    stampAndSave(bitmap, name, font);
}

void StampAndSaveBitmap(QImage &image, const QString &fileName, int pointSize)
{
    stampAndSave(image, fileName, StampFont(pointSize));
}

// Moves the origin to (x, y) and turns the axes, so the text itself is drawn as if level. With -10
// degrees from (50, 200), a point 100 pixels along the line's top edge lands near (148, 217). The
// transform is put back at the end; the brush and background mode are not.
void DrawAngledText(QPainter &painter, const QString &text, int x, int y, int angleDegrees)
{
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);

    const QTransform kept = painter.transform();
    painter.translate(x, y);
    // Qt turns clockwise on screen (Y grows downwards), the angle counter-clockwise.
    painter.rotate(-angleDegrees);
    // The reference point is the top of the character cell; drawText wants the baseline.
    painter.drawText(QPointF(0, QFontMetricsF(painter.font(), painter.device()).ascent()), text);
    painter.setTransform(kept);
}

} // namespace velloran
