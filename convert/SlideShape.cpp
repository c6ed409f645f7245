/*
 * Turns a deck's page size into a picture size and the page that carries it. Both functions settle
 * a zero or negative side before dividing by it, and SlideShapeOf applies no limit on elongation;
 * that answer comes only from IsConvertiblePage.
 */
#include "convert/SlideShape.h"

#include "platform/formats/SlidePage.h"

#include <algorithm>
#include <cmath>

namespace velloran {

namespace {

constexpr int kPictureWidth = 800;
constexpr int kClassicPictureHeight = 600;
constexpr double kClassicAspect = 4.0 / 3.0;
// How far a page's width : height may stray from 4 : 3 and still count as 4 : 3.
constexpr double kAspectTolerance = 0.01;

constexpr SlideShape kClassicShape{kPictureWidth, kClassicPictureHeight, kClassicPageWidth, kClassicPageHeight};

// Divides by pageHeight, so zero must be ruled out first. 29700 x 21000 gives 1.414, about 6 %
// off, hence not classic.
bool isClassicAspect(int pageWidth, int pageHeight)
{
    const double aspect = static_cast<double>(pageWidth) / pageHeight;
    return std::abs(aspect / kClassicAspect - 1.0) <= kAspectTolerance;
}

} // namespace

bool IsConvertiblePage(int pageWidth, int pageHeight)
{
    if (pageWidth <= 0 || pageHeight <= 0)
        return true;
    const double aspect = static_cast<double>(pageWidth) / pageHeight;
    return aspect <= kMostElongatedPage && aspect >= 1.0 / kMostElongatedPage;
}

SlideShape SlideShapeOf(int pageWidth, int pageHeight)
{
    if (pageWidth <= 0 || pageHeight <= 0 || isClassicAspect(pageWidth, pageHeight))
        return kClassicShape;
    // At least one pixel, however flat the page.
    const auto pictureHeight = std::max(1L, std::lround(static_cast<double>(kPictureWidth) * pageHeight / pageWidth));
    // A 33867 x 19050 page gives 800 * 19050 / 33867, rounded to 450 pixels.
    return {kPictureWidth, static_cast<int>(pictureHeight), pageWidth, pageHeight};
}

} // namespace velloran
