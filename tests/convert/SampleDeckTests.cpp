// The sample deck that scripts/run converts where there is no display, the
// first thing a new user sees: it opens at the page it declares, in 4:3, on
// its background, with every shape on the page.

#include "tests/convert/CliTestSupport.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TestDecks.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velloran;
using namespace velloran::test::cli;

namespace {

const QString kSample = QStringLiteral(VELLORAN_SAMPLE_DECK);
constexpr int kSampleSlides = 3;
const QString kFormattingNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
// 25.4 x 19.05 cm in points.
const QString kPdfPageSize = QStringLiteral("720 x 540");
// The pictures of a 4:3 slide.
constexpr QSize kPictureSize(800, 600);
// How far in from the picture's corners the background is probed, clear of
// the JPEG's edge.
constexpr int kCornerInset = 4;
// The least a background pixel differs from white, summed over its channels.
constexpr int kLeastFromWhite = 30;

// An OpenDocument length in centimetres as 1/100 mm; -1 in any other unit.
int hundredthsOfMillimetre(QStringView length)
{
    if (!length.endsWith(u"cm"))
        return -1;
    return static_cast<int>(std::lround(length.chopped(2).toDouble() * 1000));
}

// The page size the file itself declares, 1/100 mm; invalid when it
// declares none.
QSize declaredPageSize(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"page-layout-properties") {
            const QXmlStreamAttributes attributes = xml.attributes();
            return {hundredthsOfMillimetre(attributes.value(kFormattingNamespace, QStringLiteral("page-width"))),
                    hundredthsOfMillimetre(attributes.value(kFormattingNamespace, QStringLiteral("page-height")))};
        }
    }
    return {};
}

int distanceFromWhite(const QColor &color)
{
    return (255 - color.red()) + (255 - color.green()) + (255 - color.blue());
}

using SampleDeckTest = CliTest;

TEST_F(SampleDeckTest, OpensAtItsOwn4To3PageWithEveryShapeOnIt)
{
    const QSize declared = declaredPageSize(kSample);
    ASSERT_TRUE(declared.isValid() && !declared.isEmpty()) << kSample.toStdString();
    EXPECT_EQ(declared.width() * 3, declared.height() * 4) << declared.width() << " x " << declared.height();

    const std::vector<test::SlideLayout> slides = test::slideLayoutsOf(kSample);
    ASSERT_EQ(slides.size(), static_cast<std::size_t>(kSampleSlides));
    for (std::size_t i = 0; i < slides.size(); ++i) {
        SCOPED_TRACE("slide " + std::to_string(i + 1));
        EXPECT_EQ(slides[i].page, declared) << slides[i].page.width() << " x " << slides[i].page.height();
        EXPECT_FALSE(slides[i].shapes.empty());
        const QRect page(QPoint(0, 0), slides[i].page);
        for (const QRect &shape : slides[i].shapes)
            EXPECT_TRUE(page.contains(shape)) << shape.x() << "," << shape.y() << " " << shape.width() << " x " << shape.height();
    }
}

// Converted as a user first sees it: pages in the deck's shape whose
// background shows to the picture's corners.
TEST_F(SampleDeckTest, ConvertsToPicturesOnItsBackground)
{
    const QString output = out("sample.pdf");
    const CliRun result = run({QStringLiteral("--"), kSample, output});
    ASSERT_EQ(result.status, 0) << result.errors.toStdString();

    const test::PdfInfo info = test::pdfInfoOf(output);
    ASSERT_EQ(info.pages, kSampleSlides);
    EXPECT_EQ(info.pageSize.toStdString(), kPdfPageSize.toStdString());
    const QRect corners(QPoint(kCornerInset, kCornerInset), kPictureSize - QSize(2 * kCornerInset, 2 * kCornerInset));
    for (int page = 1; page <= kSampleSlides; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const QImage picture = test::renderedPdfPage(output, page, kPictureSize, dir_.path());
        ASSERT_EQ(picture.size(), kPictureSize);
        for (const QPoint corner : {corners.topLeft(), corners.topRight(), corners.bottomLeft(), corners.bottomRight()})
            EXPECT_GE(distanceFromWhite(picture.pixelColor(corner)), kLeastFromWhite) << corner.x() << "," << corner.y();
    }
}

} // namespace
