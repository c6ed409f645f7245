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

} // namespace velloran
