// The fonts the office draws a deck's text with: the families of today's
// decks keep their lines, the Chinese ones get faces of their kind, and a
// family that cannot be matched is named.

#include "tests/support/ProgramHome.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <vector>

using namespace velloran;

namespace {

const QString kProgram = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
constexpr int kRunLimitMs = 300000;
const QString kUnmatchedNotice = QStringLiteral(" 未安装，文字的换行可能与原稿不同");

const QString kPangram = QStringLiteral("The quick brown fox jumps over the lazy dog");
constexpr int kPoints = 28;
constexpr int kBoxX = 2000;
constexpr int kBoxY = 3000;
constexpr int kBoxHeight = 8000;
// Wide enough for any of the lines in any family.
constexpr int kWideBoxWidth = 24000;
constexpr int kChinesePoints = 40;
// What the box has beyond the line's own width: less than any fallback adds.
constexpr double kBoxSlack = 1.03;

constexpr double kHundredthsOfMillimetrePerPoint = 2540.0 / 72.0;
constexpr int kMeasuringPixelSize = 1000;

// Ink darker than this in every channel is text; the red stamp is not.
constexpr int kInkLevel = 110;
// Rows of ink closer than this belong to one line of text.
constexpr int kLineGapRows = 4;
// Two pictures of the same face differ only in JPEG's noise.
constexpr int kPixelTolerance = 48;
constexpr double kSameFaceMostDifferent = 0.001;

struct ConvertRun {
    int status = -1;
    QString errors;
};

// The program converts the pairs with an office of its own, started as a
// user's would be.
ConvertRun convert(const QStringList &pairs)
{
    const test::ProgramHome home;
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.start(kProgram, QStringList{QStringLiteral("--")} + pairs);
    EXPECT_TRUE(process.waitForFinished(kRunLimitMs));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

bool isInstalled(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// The line's width in 1/100 mm, drawn in family at kPoints.
double lineWidth(const QString &family, const QString &text)
{
    QFont font(family);
    font.setPixelSize(kMeasuringPixelSize);
    font.setKerning(false);
    const double ems = QFontMetricsF(font).horizontalAdvance(text) / kMeasuringPixelSize;
    return ems * kPoints * kHundredthsOfMillimetrePerPoint;
}

int toPixels(int hundredthsOfMillimetre, const QImage &picture)
{
    return hundredthsOfMillimetre * picture.width() / test::kTextDeckPageWidth;
}

bool isInk(QRgb pixel)
{
    return qRed(pixel) < kInkLevel && qGreen(pixel) < kInkLevel && qBlue(pixel) < kInkLevel;
}

// The lines of text in the picture's part under the box and right of it.
int textLinesIn(const QImage &picture, const test::TextBox &box)
{
    const int top = toPixels(box.y, picture);
    const int bottom = std::min(picture.height(), toPixels(box.y + box.height, picture));
    const int left = toPixels(box.x, picture);
    int lines = 0;
    int blankRows = kLineGapRows;
    for (int y = top; y < bottom; ++y) {
        bool ink = false;
        for (int x = left; x < picture.width() && !ink; ++x)
            ink = isInk(picture.pixel(x, y));
        if (ink && blankRows >= kLineGapRows)
            ++lines;
        blankRows = ink ? 0 : blankRows + 1;
    }
    return lines;
}

double differingShare(const QImage &first, const QImage &second)
{
    if (first.size() != second.size())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                > kPixelTolerance)
                ++differing;
        }
    }
    return static_cast<double>(differing) / (first.width() * first.height());
}

// The family fontconfig draws family with, the shipped aliases added to the
// system's configuration as the package's administrator would add them.
QString familyDrawnWithShippedAliases(const QString &family)
{
    const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfig(), FcConfigDestroy);
    EXPECT_TRUE(FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8 *>(VELLORAN_FONT_ALIASES), FcTrue));
    FcConfigBuildFonts(config.get());
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(config.get(), pattern.get(), &result),
                                                                        FcPatternDestroy);
    FcChar8 *drawn = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &drawn) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(drawn));
}

class FontTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return dir_.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir_;
};

// A line that fits its box only in the family's own metrics stays one line.
TEST_F(FontTest, AMetricTwinKeepsALineThatFitsOnlyWithTheFamilysMetrics)
{
    struct Case {
        QString family;
        QString twin;     // the installed family with its metrics
        QString fallback; // what this machine would draw it with otherwise
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Cambria"), QStringLiteral("Caladea"), QStringLiteral("DejaVu Serif")},
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
    };
    std::vector<test::TextBox> boxes;
    for (const Case &c : cases) {
        if (!isInstalled(c.twin) || !isInstalled(c.fallback)) {
            VELLORAN_SKIP_OR_FAIL("the families " + c.twin.toStdString() + " and " + c.fallback.toStdString()
                                  + " are not both installed");
        }
        const double width = lineWidth(c.twin, kPangram) * kBoxSlack;
        // Else the case would pass without the twin.
        ASSERT_GT(lineWidth(c.fallback, kPangram), width) << c.family.toStdString();
        boxes.push_back({c.family, kPangram, kPoints, kBoxX, kBoxY, static_cast<int>(width), kBoxHeight});
    }
    const QString deck = test::makeTextDeck(dir_.path(), QStringLiteral("latin.pptx"), boxes);

    const ConvertRun run = convert({deck, path("latin-pictures.pptx")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const std::vector<QImage> pictures = test::backgroundPicturesOf(path("latin-pictures.pptx"));
    ASSERT_EQ(pictures.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(textLinesIn(pictures[i], boxes[i]), 1) << cases[i].family.toStdString();
}

// Named once per deck, on one line, and the deck is converted all the same;
// a deck whose families all match says nothing of fonts.
TEST_F(FontTest, TheCommandLineNamesOnceAFamilyItCannotMatch)
{
    const auto box = [](const char *family) {
        return test::TextBox{QString::fromUtf8(family), kPangram, kPoints, kBoxX, kBoxY, kWideBoxWidth, kBoxHeight};
    };
    const QString unknown = test::makeTextDeck(dir_.path(), QStringLiteral("unknown.pptx"),
                                               {box("No Such Font 123"), box("No Such Font 123"), box("Calibri")});
    const QString known = test::makeTextDeck(dir_.path(), QStringLiteral("known.pptx"), {box("Calibri"), box("Cambria")});

    const ConvertRun run = convert({unknown, path("unknown-pictures.pptx"), known, path("known-pictures.pptx")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const QStringList fontLines = run.errors.split(QLatin1Char('\n')).filter(kUnmatchedNotice);
    ASSERT_EQ(fontLines.size(), 1) << run.errors.toStdString();
    EXPECT_EQ(fontLines[0],
              QStringLiteral("velloran-convert: ") + unknown + QStringLiteral(": 字体 \"No Such Font 123\"") + kUnmatchedNotice);
    EXPECT_EQ(test::slideCountOf(path("unknown-pictures.pptx")), 3);
}

// Each Chinese family is drawn with a face of its own kind, by fontconfig
// with the aliases the package ships and by the office the program starts.
TEST_F(FontTest, ChineseFamiliesDrawWithFacesOfTheirKind)
{
    const QStringList songFaces = {QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC")};
    const QStringList kaiFaces = {QStringLiteral("AR PL KaitiM GB"), QStringLiteral("AR PL UKai CN")};
    const QStringList heiFaces = {QStringLiteral("Noto Sans CJK SC")};
    struct Case {
        QString family;
        QStringList faces;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("宋体"), songFaces},   {QStringLiteral("SimSun"), songFaces},
        {QStringLiteral("仿宋"), songFaces},   {QStringLiteral("楷体"), kaiFaces},
        {QStringLiteral("KaiTi"), kaiFaces},   {QStringLiteral("黑体"), heiFaces},
        {QStringLiteral("微软雅黑"), heiFaces},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.faces.contains(familyDrawnWithShippedAliases(c.family))) << c.family.toStdString();

    const QString song = familyDrawnWithShippedAliases(QStringLiteral("宋体"));
    const QString kai = familyDrawnWithShippedAliases(QStringLiteral("楷体"));
    if (!songFaces.contains(song) || !kaiFaces.contains(kai)) {
        VELLORAN_SKIP_OR_FAIL("no Song or no Kai face is installed");
    }
    const QString text = QStringLiteral("春眠不觉晓处处闻啼鸟");
    const auto box = [&](const QString &family) {
        return test::TextBox{family, text, kChinesePoints, kBoxX, kBoxY, kWideBoxWidth, kBoxHeight};
    };
    // The deck's families, then the faces themselves named.
    const QString deck = test::makeTextDeck(dir_.path(), QStringLiteral("chinese.pptx"),
                                            {box(QStringLiteral("宋体")), box(QStringLiteral("楷体")), box(song), box(kai)});
    const ConvertRun run = convert({deck, path("chinese-pictures.pptx")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(kUnmatchedNotice)) << run.errors.toStdString();
    const std::vector<QImage> pictures = test::backgroundPicturesOf(path("chinese-pictures.pptx"));
    ASSERT_EQ(pictures.size(), 4U);
    EXPECT_LT(differingShare(pictures[0], pictures[2]), kSameFaceMostDifferent) << "宋体";
    EXPECT_LT(differingShare(pictures[1], pictures[3]), kSameFaceMostDifferent) << "楷体";
    EXPECT_GT(differingShare(pictures[0], pictures[1]), kSameFaceMostDifferent);
}

} // namespace
