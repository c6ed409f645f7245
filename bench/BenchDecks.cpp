#include "bench/BenchDecks.h"

#include "platform/core/AppError.h"
#include "platform/office/OfficeConnection.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace velloran::bench {

namespace {

// Large enough that the office scales a real photo into each slide.
constexpr QSize kPictureSize {1024, 768};
constexpr int kPictureQuality = 85;
constexpr int kHueStep = 37;
constexpr int kFullHue = 360;
constexpr int kHillCount = 5;

const QString kFlatNamePattern = QStringLiteral("deck-%1.fodp");
const QString kDeckNamePattern = QStringLiteral("deck-%1.ppt");
const QString kCannotWrite = QStringLiteral("无法写入测试演示文稿 %s");

// A landscape of gradients and soft hills, different on every slide, so that
// no two pictures share data and JPEG has detail to keep.
QByteArray pictureJpegBase64(int number)
{
    QImage image(kPictureSize, QImage::Format_RGB32);
    const int hue = (number * kHueStep) % kFullHue;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureSize.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 60) % kFullHue, 200, 120));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < kHillCount; ++i) {
        QRadialGradient hill(QPointF(kPictureSize.width() * (i + 0.5) / kHillCount, kPictureSize.height()),
                             kPictureSize.height() * (0.4 + 0.1 * ((number + i) % 4)));
        hill.setColorAt(0, QColor::fromHsv((hue + 120 + i * 20) % kFullHue, 180, 160));
        hill.setColorAt(1, Qt::transparent);
        painter.fillRect(image.rect(), hill);
    }
    painter.setPen(QPen(QColor::fromHsv((hue + 180) % kFullHue, 90, 255), 3));
    for (int y = 40; y < kPictureSize.height(); y += 53)
        painter.drawLine(0, y, kPictureSize.width(), y + (number % 7) * 20 - 60);
    painter.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", kPictureQuality);
    return jpeg.toBase64();
}

QString pageXml(int number)
{
    return QStringLiteral(
               "<draw:page draw:name=\"page%1\" draw:master-page-name=\"Default\">"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.5cm\" svg:y=\"0.8cm\" svg:width=\"25cm\" svg:height=\"2.6cm\">"
               "<draw:text-box><text:p text:style-name=\"P1\">第%1页：季度回顾 Quarterly review %1</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.5cm\" svg:y=\"4cm\" svg:width=\"11cm\" svg:height=\"9cm\">"
               "<draw:text-box>"
               "<text:p text:style-name=\"P2\">• 销售额增长 %1%，客户满意度稳定</text:p>"
               "<text:p text:style-name=\"P2\">• Revenue up %1% on the same quarter last year</text:p>"
               "<text:p text:style-name=\"P2\">• 新产品线在三个地区上市 — three new regions</text:p>"
               "<text:p text:style-name=\"P2\">• Next steps: hiring, training, and a second plant</text:p>"
               "</draw:text-box></draw:frame>"
               "<draw:rect draw:style-name=\"gr1\" svg:x=\"1.5cm\" svg:y=\"14cm\" svg:width=\"7cm\" svg:height=\"4cm\"/>"
               "<draw:ellipse draw:style-name=\"gr2\" svg:x=\"9.5cm\" svg:y=\"14cm\" svg:width=\"4cm\" svg:height=\"4cm\"/>"
               "<draw:frame svg:x=\"13.5cm\" svg:y=\"4cm\" svg:width=\"12.8cm\" svg:height=\"9.6cm\">"
               "<draw:image><office:binary-data>%2</office:binary-data></draw:image></draw:frame>"
               "</draw:page>")
        .arg(number)
        .arg(QString::fromLatin1(pictureJpegBase64(number)));
}

QString flatDeckXml(int slideCount)
{
    QString pages;
    for (int n = 1; n <= slideCount; ++n)
        pages += pageXml(n);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
               " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
               " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
               "<office:automatic-styles>"
               "<style:style style:name=\"gr0\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
               "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"g1\" draw:stroke=\"solid\" svg:stroke-color=\"#1b3a57\"/></style:style>"
               "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"#e07a1f\" draw:stroke=\"none\" draw:shadow=\"visible\"/></style:style>"
               "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"32pt\" fo:font-weight=\"bold\" fo:color=\"#1b3a57\" style:font-size-asian=\"32pt\"/></style:style>"
               "<style:style style:name=\"P2\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"18pt\" fo:color=\"#333333\" style:font-size-asian=\"18pt\"/></style:style>"
               "</office:automatic-styles>"
               "<office:styles><draw:gradient draw:name=\"g1\" draw:style=\"linear\" draw:start-color=\"#2a6f97\" draw:end-color=\"#a9d6e5\" draw:angle=\"300\"/></office:styles>"
               "<office:master-styles><style:master-page style:name=\"Default\"/></office:master-styles>"
               "<office:body><office:presentation>%1</office:presentation></office:body></office:document>")
        .arg(pages);
}

} // namespace

QString makeBenchDeck(const QString &folder, int slideCount)
{
    const QDir dir(folder);
    const QString flat = dir.filePath(kFlatNamePattern.arg(slideCount));
    {
        QFile file(flat);
        if (!file.open(QIODevice::WriteOnly) || file.write(flatDeckXml(slideCount).toUtf8()) < 0)
            throw AppError(formatMessage(kCannotWrite, flat));
    }
    const QString deckName = dir.filePath(kDeckNamePattern.arg(slideCount));
    office::OfficeApplicationServer server;
    server.Connect();
    office::Presentation deck =
        server.application().get_Presentations().Open(flat, office::msoFalse, office::msoFalse, office::msoFalse);
    deck.SaveAs(deckName, office::ppSaveAsDefault, office::msoFalse);
    deck.Close();
    QFile::remove(flat);
    return deckName;
}

} // namespace velloran::bench
