// The pictures' and the page's shape, from the source deck's page size.

#include "convert/SlideShape.h"

#include <gtest/gtest.h>

namespace velloran {
namespace {

struct ShapeCase {
    const char *label;
    int pageWidth; // of the source, 1/100 mm
    int pageHeight;
    SlideShape expected;
};

// The expected result for 4:3 pages of any size and for pages without a usable size: 800 by 600
// pixels on a page of 254 by 190.5 mm.
constexpr SlideShape kClassic{800, 600, 25400, 19050};

// The one percent cases sit close to the limit: 19240 / 19050 is 1.00997 and still classic, 19250
// / 19050 is 1.0105 and keeps its own shape. Other pages get a width of 800 and a rounded height,
// as in 800 * 19050 / 25670 = 593.7, giving 594. The flattest page would come to 0.13 pixels and
// is held at 1.
const ShapeCase kShapeCases[] = {
    {"FourThirds", 25400, 19050, kClassic},
    {"FourThirdsOfAnotherSize", 28000, 21000, kClassic},
    {"FourThirdsWithinOnePercentTaller", 25400, 19240, kClassic},
    {"FourThirdsWithinOnePercentWider", 25650, 19050, kClassic},
    {"JustOutsideOnePercentTaller", 25400, 19250, {800, 606, 25400, 19250}},
    {"JustOutsideOnePercentWider", 25670, 19050, {800, 594, 25670, 19050}},
    {"WideOfCurrentPrograms", 33867, 19050, {800, 450, 33867, 19050}},
    {"WideOfTenInches", 25400, 14288, {800, 450, 25400, 14288}},
    {"SixteenTenths", 25400, 15875, {800, 500, 25400, 15875}},
    {"A4Portrait", 21000, 29700, {800, 1131, 21000, 29700}},
    {"NoSize", 0, 0, kClassic},
    {"NoWidth", 0, 19050, kClassic},
    {"NoHeight", 33867, 0, kClassic},
    {"NegativeSize", -33867, 19050, kClassic},
    {"FlatterThanAPixel", 600000, 100, {800, 1, 600000, 100}},
};

// GoogleTest finds this by argument-dependent lookup and shows the label in messages instead of
// the struct's raw bytes.
void PrintTo(const ShapeCase &c, std::ostream *os)
{
    *os << c.label;
}

class SlideShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SlideShapeTest, FollowsTheSourcePageUnlessItIsFourThirds)
{
    const ShapeCase &c = GetParam();
    const SlideShape shape = SlideShapeOf(c.pageWidth, c.pageHeight);
    EXPECT_EQ(shape.pictureWidth, c.expected.pictureWidth);
    EXPECT_EQ(shape.pictureHeight, c.expected.pictureHeight);
    EXPECT_EQ(shape.pageWidth, c.expected.pageWidth);
    EXPECT_EQ(shape.pageHeight, c.expected.pageHeight);
}

// The labels become part of the test names, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Pages, SlideShapeTest, ::testing::ValuesIn(kShapeCases),
    [](const ::testing::TestParamInfo<ShapeCase> &info) { return std::string(info.param.label); });

// The limits themselves are allowed: 40000 by 10000 is exactly 4 to 1 and passes, one unit wider
// does not. A page with a zero side passes as well, in line with the classic shape SlideShapeOf
// gives it.
TEST(ConvertiblePageTest, WidthToHeightFromOneToFourToFourToOne)
{
    const struct {
        int pageWidth; // 1/100 mm
        int pageHeight;
        bool convertible;
    } cases[] = {
        {40000, 10000, true},  {40001, 10000, false}, {10000, 40000, true}, {10000, 40001, false},
        {33867, 19050, true},  {500000, 1000, false}, {1000, 500000, false}, {2000, 60000, false},
        {0, 0, true},          {0, 19050, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.pageWidth) + " x " + std::to_string(c.pageHeight));
        EXPECT_EQ(IsConvertiblePage(c.pageWidth, c.pageHeight), c.convertible);
    }
}

} // namespace
} // namespace velloran
