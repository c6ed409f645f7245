/*
 * Makes three kinds of test presentation from code alone: plain, heavy with photographs, and
 * ordinary with some clip art. Each maker first builds a complete flat OpenDocument text, its
 * pictures drawn here and embedded as base64, and then has the office open that text and save it
 * as a presentation. Texts, colours and pictures follow from the slide number and the variant, so
 * equal arguments give the office equal input. Page and deck functions are tied by names: a style
 * or master page used on a page has to be defined by the deck that holds it.
 */
#include "bench/BenchDecks.h"

#include "platform/core/AppError.h"
#include "platform/office/OfficeConnection.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <functional>

namespace velloran::bench {

namespace {

// How a deck's pictures are made: their size, their JPEG quality, and the
// strength of the grain laid over them (0 for none), which gives them the
// fine detail that makes a photograph large and slow to decode.
struct PictureKind {
    QSize size;
    int quality;
    int grain;
};
// Large enough that the office scales a real photo into each slide.
constexpr PictureKind kPlainPicture {{1024, 768}, 85, 0};
// A photograph as a camera or a phone gives it, a little reduced.
constexpr PictureKind kPhotograph {{1600, 1200}, 85, 12};

// Shares no factor with 360, so 360 pictures in a row all differ in hue: picture 1 has 37, picture
// 10 has 370 - 360 = 10.
constexpr int kHueStep = 37;
constexpr int kFullHue = 360;
constexpr int kHillCount = 5;
// Also the distance between the first picture numbers of two neighbouring slides. heavyPageXml has
// one frame for each photograph, so the number of frames there has to change with this value.
constexpr int kPhotographsPerSlide = 3;
// The page backgrounds the heavy slides take in turn.
constexpr int kBackgroundGradients = 4;

const QString kFlatNamePattern = QStringLiteral("%1.fodp");
const QString kDeckNamePattern = QStringLiteral("%1.ppt");
const QString kPlainDeckBaseName = QStringLiteral("deck-%1");
const QString kHeavyDeckBaseName = QStringLiteral("heavy-%1-%2");
const QString kOrdinaryDeckBaseName = QStringLiteral("ordinary-%1-%2");

// Clip art: a few shapes in flat colours with dark outlines, small and square.
constexpr int kClipArtSide = 240;
constexpr int kClipArtPoints = 5;
// Every this many slides of the ordinary deck, from its third, has one.
constexpr int kClipArtEvery = 4;
constexpr int kClipArtFirstSlide = 3;
const QString kCannotWrite = QStringLiteral("无法写入测试演示文稿 %s");

// Film-like grain: the same offset on the three channels of a pixel, from a
// generator seeded by the picture, so that every run makes the same deck.
void addGrain(QImage &image, int strength, int seed)
{
    // The state must not be zero: the shifts and XORs below would keep it zero, and every pixel
    // would get the same offset. Mixing the seed in with XOR gives each picture its own grain and
    // avoids zero for any seed but the one equal to the constant, which is far beyond the picture
    // numbers used here.
    std::uint32_t state = 2463534242U ^ static_cast<std::uint32_t>(seed);
    const auto next = [&state] {
        // One step of a xorshift generator. The shifts and their order decide the whole sequence,
        // so changing them changes the grain of every photograph, and with it the size of the
        // heavy decks.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // The number of different offsets, zero included. A strength of 12 gives 25, so the remainder
    // runs from 0 to 24 and the offset from -12 to 12.
    const auto span = static_cast<std::uint32_t>(2 * strength + 1);
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds for formats with 32 bits to a pixel, such as the Format_RGB32 that
        // pictureJpegBase64 uses; another depth would be read and written at the wrong places.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int offset = static_cast<int>(next() % span) - strength;
            const QRgb pixel = line[x];
            // One offset for all three channels makes a pixel lighter or darker without tinting
            // it. The bounds keep a channel in its byte: 250 + 12 becomes 255 instead of running
            // over into the next channel.
            line[x] = qRgb(qBound(0, qRed(pixel) + offset, 255), qBound(0, qGreen(pixel) + offset, 255),
                           qBound(0, qBlue(pixel) + offset, 255));
        }
    }
}

// The picture in the format named, as a flat document embeds it. The
// quality only counts for JPEG; -1 is the format's default.
QByteArray encodedBase64(const QImage &image, const char *format, int quality = -1)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    // Base64 makes the bytes fit for the document: its alphabet has no character that XML would
    // need escaped, and no percent sign that a later arg() could take for a place marker. It costs
    // a third more room, four characters for three bytes.
    return encoded.toBase64();
}

// A landscape of gradients and soft hills, different for every number, so
// that no two pictures share data and JPEG has detail to keep.
QByteArray pictureJpegBase64(int number, const PictureKind &kind)
{
    const QSize size = kind.size;
    QImage image(size, QImage::Format_RGB32);
    // Needs a number that is not negative, because the remainder keeps the sign and a negative hue
    // is no colour. The hue returns after 360 numbers, the hills below after 4 and the slope of
    // the lines after 7, so without grain the drawing would repeat after 2520.
    const int hue = (number * kHueStep) % kFullHue;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 60) % kFullHue, 200, 120));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < kHillCount; ++i) {
        // The hills stand in the middle of five equal columns with their centres on the bottom
        // edge, so only their upper halves show. For a width of 1600 the centres are at 160, 480,
        // 800, 1120 and 1440. The radius is 0.4 to 0.7 of the height: picture 1 starts with 0.4 +
        // 0.1 * 1, which is 600 of 1200 pixels.
        QRadialGradient hill(QPointF(size.width() * (i + 0.5) / kHillCount, size.height()),
                             size.height() * (0.4 + 0.1 * ((number + i) % 4)));
        hill.setColorAt(0, QColor::fromHsv((hue + 120 + i * 20) % kFullHue, 180, 160));
        // Beyond its radius a gradient goes on with its last colour. As that is transparent, the
        // fill of the whole picture leaves the sky and the earlier hills visible around this one.
        hill.setColorAt(1, Qt::transparent);
        painter.fillRect(image.rect(), hill);
    }
    painter.setPen(QPen(QColor::fromHsv((hue + 180) % kFullHue, 90, 255), 3));
    // Thin lines in the hue opposite the sky's, sharp edges that JPEG has to spend data on. Each
    // ends between 60 pixels above and 60 below its start, depending on the number: a remainder of
    // 0 gives -60, 3 gives a level line and 6 gives 60.
    for (int y = 40; y < size.height(); y += 53)
        painter.drawLine(0, y, size.width(), y + (number % 7) * 20 - 60);
    // Painting has to be over before the grain is added, as addGrain writes to the image's memory
    // directly, and before the image is encoded.
    painter.end();
    if (kind.grain > 0)
        addGrain(image, kind.grain, number);
    return encodedBase64(image, "JPG", kind.quality);
}

QString imageXml(const QByteArray &base64)
{
    // The picture's data stands in the element itself, so the flat document is a single file with
    // no pictures beside it. Latin-1 is enough for the conversion, base64 being plain ASCII.
    return QStringLiteral("<draw:image><office:binary-data>%1</office:binary-data></draw:image>").arg(QString::fromLatin1(base64));
}

QString imageXml(int pictureNumber, const PictureKind &kind)
{
    return imageXml(pictureJpegBase64(pictureNumber, kind));
}

// A sun, a star or a badge over a ground, as the clip art of office suites
// of the time drew them: few colours, flat fills, an outline; a PNG.
QByteArray clipArtPngBase64(int number)
{
    QImage image(kClipArtSide, kClipArtSide, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the shapes below do not cover them all. Transparent
    // ones, which PNG can keep, let the slide show through around the drawing. The photographs
    // need no such step, since their sky covers the whole image.
    image.fill(Qt::transparent);
    const int hue = (number * kHueStep) % kFullHue;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 4));
    painter.setBrush(QColor::fromHsv((hue + 90) % kFullHue, 160, 200));
    painter.drawRoundedRect(QRectF(10, 150, 220, 80), 16, 16);
    painter.setBrush(QColor::fromHsv(hue, 220, 250));
    QPolygonF star;
    for (int i = 0; i < 2 * kClipArtPoints; ++i) {
        const double radius = (i % 2 == 0) ? 95 : 40;
        // Ten corners, 36 degrees apart, lie in turn on a circle of 95 and one of 40, which gives
        // five points. The quarter turn taken off puts the first point at the top, since y grows
        // downwards: corner 0 is at (120, 15), and corner 5, an inner one, at (120, 150), the
        // upper edge of the badge.
        const double angle = std::numbers::pi * i / kClipArtPoints - std::numbers::pi / 2;
        star << QPointF(120 + radius * std::cos(angle), 110 + radius * std::sin(angle));
    }
    // Even numbers get the star, odd ones the round sun, so picture 3 is a sun.
    if (number % 2 == 0)
        painter.drawPolygon(star);
    else
        painter.drawEllipse(QPointF(120, 100), 80, 80);
    painter.end();
    return encodedBase64(image, "PNG");
}

QString pageXml(int number)
{
    // The first arg() fills every %1 with the slide number, and the second then fills %2, the
    // lowest marker left. A percent sign with no digit after it stays as text, so the growth on
    // slide 5 reads 5%. The picture's frame, 12.8 by 9.6 cm, has the 4:3 shape of kPlainPicture;
    // another shape in one of them would distort the picture.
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
               "<draw:frame svg:x=\"13.5cm\" svg:y=\"4cm\" svg:width=\"12.8cm\" svg:height=\"9.6cm\">%2</draw:frame>"
               "</draw:page>")
        .arg(number)
        .arg(imageXml(number, kPlainPicture));
}

// A wide slide on one of the gradient backgrounds: a title and a subtitle,
// a large photograph and two smaller ones, each with its caption, a list,
// three notes in gradient-filled boxes, a footer and the slide's number.
// The photographs are the variant's own.
QString heavyPageXml(int number, int variant)
{
    // Numbers the photographs through all slides of all variants, counted from variant 0, so that
    // none is used twice: variant 0 takes 1 to 3 on slide 1 and 4 to 6 on slide 2. If a deck had
    // 10 slides, variant 1 would begin with (10 + 1 - 1) * 3 + 1 = 31.
    const int firstPicture = ((variant * kHeavyDeckSlides) + number - 1) * kPhotographsPerSlide + 1;
    // The second value picks the background: slide 4 takes dp0 and slide 5 dp1, so heavyDeckXml
    // needs a dp style for each remainder of kBackgroundGradients. Some figures are a digit joined
    // to the slide number, as on slide 3 the basket of 233 and the rate of 63%. The last arg()
    // fills %3 to %6 in one pass. All three photograph frames have the 4:3 shape of kPhotograph.
    return QStringLiteral(
               "<draw:page draw:name=\"page%1\" draw:style-name=\"dp%2\" draw:master-page-name=\"Wide\">"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.2cm\" svg:y=\"0.6cm\" svg:width=\"31.4cm\" svg:height=\"2.2cm\">"
               "<draw:text-box><text:p text:style-name=\"P1\">第%1部分：华东区域年度经营分析 Annual review, part %1</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.2cm\" svg:y=\"2.8cm\" svg:width=\"31.4cm\" svg:height=\"1.2cm\">"
               "<draw:text-box><text:p text:style-name=\"P3\">门店、渠道与客户 — stores, channels and customers in %1 regions</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr3\" svg:x=\"1.2cm\" svg:y=\"4.3cm\" svg:width=\"14.4cm\" svg:height=\"10.8cm\">%3</draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.2cm\" svg:y=\"15.2cm\" svg:width=\"14.4cm\" svg:height=\"1cm\">"
               "<draw:text-box><text:p text:style-name=\"P4\">图 %1.1 新开门店外景 · Store front, opening day</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr3\" svg:x=\"16.2cm\" svg:y=\"4.3cm\" svg:width=\"7.6cm\" svg:height=\"5.7cm\">%4</draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"16.2cm\" svg:y=\"10.1cm\" svg:width=\"7.6cm\" svg:height=\"0.9cm\">"
               "<draw:text-box><text:p text:style-name=\"P4\">图 %1.2 仓储中心 · Warehouse</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr3\" svg:x=\"24.6cm\" svg:y=\"4.3cm\" svg:width=\"7.6cm\" svg:height=\"5.7cm\">%5</draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"24.6cm\" svg:y=\"10.1cm\" svg:width=\"7.6cm\" svg:height=\"0.9cm\">"
               "<draw:text-box><text:p text:style-name=\"P4\">图 %1.3 客户活动 · Customer day</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"16.2cm\" svg:y=\"11.2cm\" svg:width=\"16cm\" svg:height=\"4.8cm\">"
               "<draw:text-box>"
               "<text:p text:style-name=\"P2\">• 营业收入同比增长 1%1.4%，毛利率提升 2 个百分点</text:p>"
               "<text:p text:style-name=\"P2\">• Same-store sales up %1% on last year</text:p>"
               "<text:p text:style-name=\"P2\">• 线上订单占比首次超过三成 — online above 30%</text:p>"
               "<text:p text:style-name=\"P2\">• Delivery within 24 hours in every city served</text:p>"
               "<text:p text:style-name=\"P2\">• 下一步：会员体系升级与供应链协同</text:p>"
               "</draw:text-box></draw:frame>"
               "<draw:rect draw:style-name=\"gr1\" svg:x=\"1.2cm\" svg:y=\"16.4cm\" svg:width=\"10cm\" svg:height=\"1.6cm\">"
               "<text:p text:style-name=\"P5\">客流 +%1% · Footfall</text:p></draw:rect>"
               "<draw:rect draw:style-name=\"gr1\" svg:x=\"11.9cm\" svg:y=\"16.4cm\" svg:width=\"10cm\" svg:height=\"1.6cm\">"
               "<text:p text:style-name=\"P5\">客单价 ¥2%1%1 · Basket</text:p></draw:rect>"
               "<draw:rect draw:style-name=\"gr1\" svg:x=\"22.6cm\" svg:y=\"16.4cm\" svg:width=\"10cm\" svg:height=\"1.6cm\">"
               "<text:p text:style-name=\"P5\">复购率 6%1% · Return rate</text:p></draw:rect>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.2cm\" svg:y=\"18.2cm\" svg:width=\"20cm\" svg:height=\"0.7cm\">"
               "<draw:text-box><text:p text:style-name=\"P6\">内部资料 · For internal use · 2026 年度经营会议</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"28cm\" svg:y=\"18.2cm\" svg:width=\"4.6cm\" svg:height=\"0.7cm\">"
               "<draw:text-box><text:p text:style-name=\"P6\">%1 / %6</text:p></draw:text-box></draw:frame>"
               "</draw:page>")
        .arg(number)
        .arg(number % kBackgroundGradients)
        .arg(imageXml(firstPicture, kPhotograph), imageXml(firstPicture + 1, kPhotograph),
             imageXml(firstPicture + 2, kPhotograph), QString::number(kHeavyDeckSlides));
}

// A flat OpenDocument presentation around the styles and pages given.
QString flatDocumentXml(const QString &automaticStyles, const QString &styles, const QString &masterStyles,
                        const QString &pages)
{
    // The parts go in as they are, so they have to be well-formed XML already. One arg() call with
    // all four matters: slide texts contain percent signs, and in a chain of calls each inserted
    // part would be searched for markers again.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
               " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
               " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\""
               " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
               "<office:automatic-styles>%1</office:automatic-styles>"
               "<office:styles>%2</office:styles>"
               "<office:master-styles>%3</office:master-styles>"
               "<office:body><office:presentation>%4</office:presentation></office:body></office:document>")
        .arg(automaticStyles, styles, masterStyles, pages);
}

// The pages 1 to count, one after the other.
QString pagesXml(int count, const std::function<QString(int)> &page)
{
    // A count of zero or less gives no pages at all. The numbers start at 1, which the title slide
    // of the ordinary deck relies on.
    QString pages;
    for (int n = 1; n <= count; ++n)
        pages += page(n);
    return pages;
}

// The page layout PM1, without margins, of the size given.
QString pageLayoutXml(const QString &width, const QString &height)
{
    // The name PM1 is what the master pages of the heavy and the ordinary deck refer to. The
    // callers give 33.867 by 19.05 cm, which is 16:9, and 25.4 by 19.05 cm, which is 4:3.
    return QStringLiteral(
               "<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\""
               " fo:margin-left=\"0cm\" fo:margin-right=\"0cm\" fo:page-width=\"%1\" fo:page-height=\"%2\" style:print-orientation=\"landscape\"/></style:page-layout>")
        .arg(width, height);
}

QString flatDeckXml(int slideCount)
{
    const QString pages = pagesXml(slideCount, [](int n) { return pageXml(n); });
    // No page layout is given here, so the slide size is the office's own default. The paragraph
    // styles name their font size twice because OpenDocument sizes Asian text by
    // style:font-size-asian; without it the Chinese words would not follow the size set for the
    // Latin ones.
    return flatDocumentXml(
        QStringLiteral(
            "<style:style style:name=\"gr0\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
            "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"g1\" draw:stroke=\"solid\" svg:stroke-color=\"#1b3a57\"/></style:style>"
            "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"#e07a1f\" draw:stroke=\"none\" draw:shadow=\"visible\"/></style:style>"
            "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"32pt\" fo:font-weight=\"bold\" fo:color=\"#1b3a57\" style:font-size-asian=\"32pt\"/></style:style>"
            "<style:style style:name=\"P2\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"18pt\" fo:color=\"#333333\" style:font-size-asian=\"18pt\"/></style:style>"),
        QStringLiteral("<draw:gradient draw:name=\"g1\" draw:style=\"linear\" draw:start-color=\"#2a6f97\" draw:end-color=\"#a9d6e5\" draw:angle=\"300\"/>"),
        QStringLiteral("<style:master-page style:name=\"Default\"/>"), pages);
}

QString heavyDeckXml(int variant)
{
    const QString pages = pagesXml(kHeavyDeckSlides, [variant](int n) { return heavyPageXml(n, variant); });
    // The four dp styles give a page its background through the gradients bg0 to bg3 defined
    // further down. A fifth background needs a dp style, a gradient and a higher
    // kBackgroundGradients together; with only the last raised, some pages would name a style that
    // does not exist.
    return flatDocumentXml(
        pageLayoutXml(QStringLiteral("33.867cm"), QStringLiteral("19.05cm")) + QStringLiteral(
            "<style:style style:name=\"dp0\" style:family=\"drawing-page\"><style:drawing-page-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"bg0\"/></style:style>"
            "<style:style style:name=\"dp1\" style:family=\"drawing-page\"><style:drawing-page-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"bg1\"/></style:style>"
            "<style:style style:name=\"dp2\" style:family=\"drawing-page\"><style:drawing-page-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"bg2\"/></style:style>"
            "<style:style style:name=\"dp3\" style:family=\"drawing-page\"><style:drawing-page-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"bg3\"/></style:style>"
            "<style:style style:name=\"gr0\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
            "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"g1\" draw:stroke=\"solid\" svg:stroke-color=\"#1b3a57\" draw:shadow=\"visible\" draw:textarea-vertical-align=\"middle\"/></style:style>"
            "<style:style style:name=\"gr3\" style:family=\"graphic\"><style:graphic-properties draw:stroke=\"solid\" svg:stroke-color=\"#ffffff\" svg:stroke-width=\"0.1cm\" draw:shadow=\"visible\"/></style:style>"
            "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"28pt\" fo:font-weight=\"bold\" fo:color=\"#0d2840\" style:font-size-asian=\"28pt\" style:font-weight-asian=\"bold\"/></style:style>"
            "<style:style style:name=\"P2\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"16pt\" fo:color=\"#222222\" style:font-size-asian=\"16pt\"/></style:style>"
            "<style:style style:name=\"P3\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"16pt\" fo:font-style=\"italic\" fo:color=\"#2a4d6e\" style:font-size-asian=\"16pt\"/></style:style>"
            "<style:style style:name=\"P4\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"11pt\" fo:color=\"#333333\" style:font-size-asian=\"11pt\"/></style:style>"
            "<style:style style:name=\"P5\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-size=\"18pt\" fo:font-weight=\"bold\" fo:color=\"#ffffff\" style:font-size-asian=\"18pt\"/></style:style>"
            "<style:style style:name=\"P6\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"10pt\" fo:color=\"#555555\" style:font-size-asian=\"10pt\"/></style:style>"),
        QStringLiteral(
            "<draw:gradient draw:name=\"g1\" draw:style=\"linear\" draw:start-color=\"#2a6f97\" draw:end-color=\"#61a5c2\" draw:angle=\"900\"/>"
            "<draw:gradient draw:name=\"bg0\" draw:style=\"linear\" draw:start-color=\"#f8f9fa\" draw:end-color=\"#cfe2f3\" draw:angle=\"1800\"/>"
            "<draw:gradient draw:name=\"bg1\" draw:style=\"radial\" draw:cx=\"30%\" draw:cy=\"20%\" draw:start-color=\"#fff3e0\" draw:end-color=\"#ffe0b2\"/>"
            "<draw:gradient draw:name=\"bg2\" draw:style=\"axial\" draw:start-color=\"#e8f5e9\" draw:end-color=\"#ffffff\" draw:angle=\"450\"/>"
            "<draw:gradient draw:name=\"bg3\" draw:style=\"linear\" draw:start-color=\"#eceff1\" draw:end-color=\"#b0bec5\" draw:angle=\"1350\"/>"),
        QStringLiteral("<style:master-page style:name=\"Wide\" style:page-layout-name=\"PM1\"/>"), pages);
}

// A 4:3 slide: a title over a list of two levels, and on some slides a
// small picture beside the list. The first slide is the deck's title slide.
QString ordinaryPageXml(int number, int variant)
{
    // Returns before the clip art rule below is reached. The variant counts from 0 and the text
    // from 1, so variant 0 is the review of quarter 1.
    if (number == 1) {
        return QStringLiteral(
                   "<draw:page draw:name=\"page1\" draw:master-page-name=\"Classic\">"
                   "<draw:frame draw:style-name=\"gr0\" svg:x=\"2cm\" svg:y=\"6cm\" svg:width=\"21.4cm\" svg:height=\"3cm\">"
                   "<draw:text-box><text:p text:style-name=\"P3\">部门工作总结 Department review %1</text:p></draw:text-box></draw:frame>"
                   "<draw:frame draw:style-name=\"gr0\" svg:x=\"2cm\" svg:y=\"10cm\" svg:width=\"21.4cm\" svg:height=\"2cm\">"
                   "<draw:text-box><text:p text:style-name=\"P4\">市场部 · Marketing · 2002 年第 %1 季度</text:p></draw:text-box></draw:frame>"
                   "</draw:page>")
            .arg(variant + 1);
    }
    // True for slides 3, 7, 11 and so on. Slide 2 gives -1 % 4 = -1, which is not zero, so the
    // slides before the first picture need no test of their own.
    const bool clipArt = (number - kClipArtFirstSlide) % kClipArtEvery == 0;
    // The list starts at 1.5 cm, so 15 cm ends it at 16.5, short of the picture at 17.6. Without a
    // picture it runs on to 23.5 of the slide's 25.4 cm.
    const QString listWidth = clipArt ? QStringLiteral("15cm") : QStringLiteral("22cm");
    // Counting on through the variants gives each deck's clip art numbers of its own, as for the
    // photographs. On slides without a picture the empty string still has to be passed below, so
    // that the %4 marker is taken out of the page.
    const QString picture = clipArt
        ? QStringLiteral("<draw:frame svg:x=\"17.6cm\" svg:y=\"6cm\" svg:width=\"6cm\" svg:height=\"6cm\">%1</draw:frame>")
              .arg(imageXml(clipArtPngBase64(variant * kOrdinaryDeckSlides + number)))
        : QString();
    // The slide number and the variant stand side by side as digits: slide 3 of variant 0 reads
    // 30% of the plan and 130 visits, variant 2 reads 32% and 132. That keeps the texts of two
    // variants apart. The width and the picture then fill %3 and %4 together.
    return QStringLiteral(
               "<draw:page draw:name=\"page%1\" draw:master-page-name=\"Classic\">"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.5cm\" svg:y=\"0.8cm\" svg:width=\"22.4cm\" svg:height=\"2.8cm\">"
               "<draw:text-box><text:p text:style-name=\"P1\">%1. 工作要点 Key points, part %1</text:p></draw:text-box></draw:frame>"
               "<draw:frame draw:style-name=\"gr0\" svg:x=\"1.5cm\" svg:y=\"4.2cm\" svg:width=\"%3\" svg:height=\"13.5cm\">"
               "<draw:text-box>"
               "<text:p text:style-name=\"P2\">• 完成年度计划的 %1%2%，进度正常</text:p>"
               "<text:p text:style-name=\"P5\">– 华北、华东两个区域提前完成</text:p>"
               "<text:p text:style-name=\"P5\">– Two regions ahead of plan, one behind</text:p>"
               "<text:p text:style-name=\"P2\">• Customer visits: 1%1%2 this quarter</text:p>"
               "<text:p text:style-name=\"P2\">• 培训：新员工 %1 人，老员工轮训</text:p>"
               "<text:p text:style-name=\"P5\">– Sales training in March and June</text:p>"
               "<text:p text:style-name=\"P2\">• 下季度重点：渠道建设与回款</text:p>"
               "</draw:text-box></draw:frame>%4"
               "</draw:page>")
        .arg(number)
        .arg(variant)
        .arg(listWidth, picture);
}

QString ordinaryDeckXml(int variant)
{
    const QString pages = pagesXml(kOrdinaryDeckSlides, [variant](int n) { return ordinaryPageXml(n, variant); });
    // Style names count only inside one document: P3 is the large centred title here but the
    // italic subtitle in the heavy deck. The margin of P5 alone makes the second level of the
    // list, whose bullets and dashes are typed characters. No gradient is used, so the common
    // styles stay empty.
    return flatDocumentXml(
        pageLayoutXml(QStringLiteral("25.4cm"), QStringLiteral("19.05cm")) + QStringLiteral(
            "<style:style style:name=\"gr0\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
            "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"32pt\" fo:font-weight=\"bold\" fo:color=\"#000080\" style:font-size-asian=\"32pt\" style:font-weight-asian=\"bold\"/></style:style>"
            "<style:style style:name=\"P2\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"24pt\" fo:color=\"#000000\" style:font-size-asian=\"24pt\"/></style:style>"
            "<style:style style:name=\"P3\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-size=\"40pt\" fo:font-weight=\"bold\" fo:color=\"#000080\" style:font-size-asian=\"40pt\" style:font-weight-asian=\"bold\"/></style:style>"
            "<style:style style:name=\"P4\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-size=\"24pt\" fo:color=\"#333333\" style:font-size-asian=\"24pt\"/></style:style>"
            "<style:style style:name=\"P5\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-left=\"1.5cm\"/><style:text-properties fo:font-size=\"20pt\" fo:color=\"#333333\" style:font-size-asian=\"20pt\"/></style:style>"),
        QString(), QStringLiteral("<style:master-page style:name=\"Classic\" style:page-layout-name=\"PM1\"/>"), pages);
}

// The office reads the flat text and writes it as PowerPoint 97-2003.
QString writeThroughOffice(office::OfficeSession &session, const QString &folder, const QString &baseName, const QString &flatXml)
{
    const QDir dir(folder);
    const QString flat = dir.filePath(kFlatNamePattern.arg(baseName));
    {
        // The inner block closes the file, and so writes out what is still buffered, before the
        // office is asked to open it. A file of the same name is overwritten. UTF-8 is the
        // encoding that the XML declaration promises.
        QFile file(flat);
        if (!file.open(QIODevice::WriteOnly) || file.write(flatXml.toUtf8()) < 0)
            throw AppError(formatMessage(kCannotWrite, flat));
    }
    const QString deckName = dir.filePath(kDeckNamePattern.arg(baseName));
    office::OfficeApplicationServer server(session);
    server.Connect();
    // In PowerPoint's object model the three flags after the name are ReadOnly, Untitled and
    // WithWindow, so the deck is opened for writing, under its own name and without a window.
    office::Presentation deck =
        server.application().get_Presentations().Open(flat, office::msoFalse, office::msoFalse, office::msoFalse);
    deck.SaveAs(deckName, office::ppSaveAsDefault, office::msoFalse);
    // Closed before its source is removed, so that the office is done with the deck by then.
    deck.Close();
    // Reached only when the deck was opened, saved and closed without an exception; otherwise the
    // flat file stays in the folder, and the next run for the same deck writes over it.
    QFile::remove(flat);
    return deckName;
}

} // namespace

QString makeBenchDeck(office::OfficeSession &session, const QString &folder, int slideCount)
{
    // The whole text, pictures included, is built as an argument, so the drawing is finished
    // before the office is connected. The slide count is in the name: 12 slides give deck-12.ppt,
    // and decks of other lengths can lie in the same folder.
    return writeThroughOffice(session, folder, kPlainDeckBaseName.arg(slideCount), flatDeckXml(slideCount));
}

QString makeHeavyBenchDeck(office::OfficeSession &session, const QString &folder, int variant)
{
    // The name carries the slide count and then the variant; with 20 slides, variant 1 would be
    // heavy-20-1.ppt. Another call with the same variant and folder uses the same file names
    // again.
    return writeThroughOffice(session, folder, kHeavyDeckBaseName.arg(kHeavyDeckSlides).arg(variant), heavyDeckXml(variant));
}

QString makeOrdinaryBenchDeck(office::OfficeSession &session, const QString &folder, int variant)
{
    return writeThroughOffice(session, folder, kOrdinaryDeckBaseName.arg(kOrdinaryDeckSlides).arg(variant),
                              ordinaryDeckXml(variant));
}

} // namespace velloran::bench
