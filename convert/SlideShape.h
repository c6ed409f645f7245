#pragma once

// The shape of the slide pictures and of the picture deck's page, chosen once
// from the source deck's page size: the export phase makes pictures of it and
// the build phase lays them on a page of it, so that none is distorted.

namespace velloran {

struct SlideShape {
    int pictureWidth = 0; // pixels
    int pictureHeight = 0;
    int pageWidth = 0; // 1/100 mm
    int pageHeight = 0;
};

// A 4:3 page (within 1 %), or one of no readable size, gives 800 x 600
// pictures on a 25400 x 19050 page; any other page gives pictures 800 wide in
// its proportions, on a page of its own size.
SlideShape SlideShapeOf(int pageWidth, int pageHeight);

// The most one side of a page may be longer than the other. Beyond 4 : 1 a
// picture 800 wide is under 200 high and its text unreadable, and at 1 : 4
// it is already 3200 high; the office fails to export far narrower pages.
inline constexpr double kMostElongatedPage = 4.0;

// Whether pictures of the page are worth making: its width : height lies
// within 1 : kMostElongatedPage to kMostElongatedPage : 1. A page of no
// readable size counts as 4 : 3.
bool IsConvertiblePage(int pageWidth, int pageHeight);

} // namespace velloran
