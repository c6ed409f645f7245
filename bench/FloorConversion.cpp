/*
 * Opens a deck, exports its first slides to JPEG files, closes it, then builds and stores a new
 * presentation with one page per picture, timing each stage. The first half hands the second
 * nothing but the slide shape and the list of picture paths, so the deck can be closed before
 * building starts. The order of that list is the order of the output pages. Interface queries
 * throw rather than yield null, so a failed office call leaves the sequence at once and is turned
 * into an AppError at the entry point.
 */
#include "bench/FloorConversion.h"

#include "convert/PowerPointDriver.h"
#include "convert/SlideShape.h"
#include "platform/core/AppError.h"
#include "platform/formats/OutputFormats.h"
#include "platform/office/calls/OfficeUno.h"
#include "platform/office/model/OfficeDocuments.h"

#include <com/sun/star/awt/XBitmap.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/drawing/BitmapMode.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/GraphicExportFilter.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>

namespace velloran::bench {

namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office::OUString;
using office::detail::fileUrl;
using office::detail::properties;
using office::detail::property;

// What the product asks of the office, so that both do the same work; the
// pictures' and the page's size come from the product's own choice.
const QString kFloorFailed = QStringLiteral("直接调用办公套件失败：%s");
const QString kImageNamePattern = QStringLiteral("slide%1.jpg");
const QString kPictureNamePattern = QStringLiteral("floor picture %1");
constexpr sal_Int16 kTitleLayout = 0;
constexpr sal_Int32 kPaperColour = 0xFFFFFF;

Reference<css::drawing::XDrawPages> pagesOf(const Reference<css::lang::XComponent> &document)
{
    return Reference<css::drawing::XDrawPagesSupplier>(document, UNO_QUERY_THROW)->getDrawPages();
}

Reference<css::beans::XPropertySet> propertiesOf(const Reference<css::uno::XInterface> &object)
{
    return Reference<css::beans::XPropertySet>(object, UNO_QUERY_THROW);
}

// For objects taken by index from a container, which come wrapped in an Any; factories and page
// insertion return plain references and use the overload above.
Reference<css::beans::XPropertySet> propertiesOf(const Any &object)
{
    return Reference<css::beans::XPropertySet>(object, UNO_QUERY_THROW);
}

// Passing true hands over ownership: if something in the office vetoes the close, this call throws
// and the vetoing party has to close the document later.
void close(const Reference<css::lang::XComponent> &document)
{
    Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
}

// Reads only the first page, since the slides of a presentation share one size. A deck with no
// pages makes getByIndex throw.
SlideShape shapeOf(const Reference<css::drawing::XDrawPages> &pages)
{
    const Reference<css::beans::XPropertySet> firstPage = propertiesOf(pages->getByIndex(0));
    // A value that does not fit sal_Int32 leaves the zero in place, because the extraction reports
    // a mismatch by its result and not by throwing.
    sal_Int32 width = 0;
    sal_Int32 height = 0;
    firstPage->getPropertyValue("Width") >>= width;
    firstPage->getPropertyValue("Height") >>= height;
    return SlideShapeOf(width, height);
}

// Returns the pictures' paths in slide order. Files are numbered from 1, so a 16-slide deck under
// a limit of 10 gives slide1.jpg to slide10.jpg, and a 3-slide deck gives three files. The names
// are the same on every run, so runs whose pictures must all be kept need separate folders.
QStringList exportSlides(const Reference<css::uno::XComponentContext> &context,
                         const Reference<css::lang::XComponent> &deck, const QString &imageFolder,
                         const SlideShape &shape)
{
    const Reference<css::drawing::XDrawPages> pages = pagesOf(deck);
    const int count = std::min(static_cast<int>(pages->getCount()), MaxExportSlides);
    const Reference<css::drawing::XGraphicExportFilter> filter = css::drawing::GraphicExportFilter::create(context);
    const auto filterData = properties({
        property("PixelWidth", Any(sal_Int32{shape.pictureWidth})),
        property("PixelHeight", Any(sal_Int32{shape.pictureHeight})),
        property("Quality", Any(office::detail::kExportQuality)),
    });
    QStringList images;
    for (int i = 0; i < count; ++i) {
        const QString image = QDir(imageFolder).filePath(kImageNamePattern.arg(i + 1));
        // The source is the single page, not the deck, which is what limits the export to this
        // slide; it has to be set anew before each filter call.
        filter->setSourceDocument(Reference<css::lang::XComponent>(pages->getByIndex(i), UNO_QUERY_THROW));
        filter->filter(properties({
            property("URL", Any(fileUrl(image))),
            property("MediaType", Any(OUString("image/jpeg"))),
            property("FilterData", Any(filterData)),
        }));
        images.push_back(image);
    }
    return images;
}

// The office calls of the product's build, made directly: a title-layout
// page stripped of its two placeholders, given a background of its own (the
// white of paper, as the new presentation's master has none) and its master
// shapes, then its picture as a background that the document's bitmap
// table holds by name.
void addPicturePages(const Reference<css::uno::XComponentContext> &context,
                     const Reference<css::lang::XComponent> &presentation, const QStringList &images,
                     const SlideShape &shape)
{
    const Reference<css::drawing::XDrawPages> pages = pagesOf(presentation);
    const Reference<css::beans::XPropertySet> firstPage = propertiesOf(pages->getByIndex(0));
    // The size is set before the loop adds pages, as the loop sets none itself.
    firstPage->setPropertyValue("Width", Any(sal_Int32{shape.pageWidth}));
    firstPage->setPropertyValue("Height", Any(sal_Int32{shape.pageHeight}));

    const Reference<css::graphic::XGraphicProvider> provider = css::graphic::GraphicProvider::create(context);
    const Reference<css::lang::XMultiServiceFactory> factory(presentation, UNO_QUERY_THROW);
    const Reference<css::container::XNameContainer> bitmaps(factory->createInstance("com.sun.star.drawing.BitmapTable"),
                                                            UNO_QUERY_THROW);
    for (int i = 0; i < images.size(); ++i) {
        // The new presentation already has a page, which takes the first picture. Later pages go
        // in after the one at the index given: for the third picture i is 2, so index 1 is passed
        // and the page lands third.
        const Reference<css::beans::XPropertySet> page =
            i == 0 ? firstPage : propertiesOf(pages->insertNewByIndex(i - 1));
        page->setPropertyValue("Layout", Any(kTitleLayout));
        const Reference<css::drawing::XShapes> shapes(page, UNO_QUERY_THROW);
        // Must follow the layout, which is what puts the placeholders there. Removing the first
        // shape moves the others down, so index 0 stays valid until none are left.
        while (shapes->getCount() > 0)
            shapes->remove(Reference<css::drawing::XShape>(shapes->getByIndex(0), UNO_QUERY_THROW));

        const Reference<css::beans::XPropertySet> own =
            propertiesOf(factory->createInstance("com.sun.star.drawing.Background"));
        own->setPropertyValue("FillStyle", Any(css::drawing::FillStyle_SOLID));
        own->setPropertyValue("FillColor", Any(kPaperColour));
        page->setPropertyValue("Background", Any(own));
        page->setPropertyValue("IsBackgroundObjectsVisible", Any(true));

        // Names in the table must be unique, and inserting one twice throws; the running number
        // keeps them apart.
        const OUString name = office::detail::toOUString(kPictureNamePattern.arg(i + 1));
        // The picture must be in the table before FillBitmapName refers to it below. A file the
        // provider cannot read gives no graphic, and the query then throws instead of storing an
        // empty entry.
        bitmaps->insertByName(name, Any(Reference<css::awt::XBitmap>(
                                        provider->queryGraphic(properties({property("URL", Any(fileUrl(images[i])))})),
                                        UNO_QUERY_THROW)));
        const Reference<css::beans::XPropertySet> background =
            propertiesOf(factory->createInstance("com.sun.star.drawing.Background"));
        background->setPropertyValue("FillStyle", Any(css::drawing::FillStyle_BITMAP));
        background->setPropertyValue("FillBitmapName", Any(name));
        // Stretching makes one picture cover the whole page, whatever its size in pixels.
        background->setPropertyValue("FillBitmapMode", Any(css::drawing::BitmapMode_STRETCH));
        page->setPropertyValue("Background", Any(background));
    }
}

PhaseTimes floorConversion(const Reference<css::uno::XComponentContext> &context, const QString &source,
                           const QString &output, const QString &imageFolder)
{
    PhaseClock clock;

    clock.mark(JobPhase::Open);
    const auto load = office::detail::loadPresentation(context, fileUrl(source), properties({property("ReadOnly", Any(false))}));
    // The load yields either a document or some other outcome; get_if gives null for the latter,
    // and the error then names the source path.
    const auto *loaded = std::get_if<Reference<css::lang::XComponent>>(&load);
    if (!loaded)
        throw AppError(formatMessage(kFloorFailed, source));
    const Reference<css::lang::XComponent> deck = *loaded;

    clock.mark(JobPhase::Export);
    const SlideShape shape = shapeOf(pagesOf(deck));
    const QStringList images = exportSlides(context, deck, imageFolder, shape);

    // Clean-up is marked twice, once for each document, so that closing the deck does not count as
    // export time nor closing the result as save time.
    clock.mark(JobPhase::CleanUp);
    close(deck);

    clock.mark(JobPhase::Build);
    const Reference<css::lang::XComponent> presentation = office::detail::createPresentation(context);
    addPicturePages(context, presentation, images, shape);

    clock.mark(JobPhase::Save);
    // storeToURL writes a copy and leaves the presentation itself untitled; Overwrite lets a
    // repeated run replace its earlier output.
    Reference<css::frame::XStorable>(presentation, UNO_QUERY_THROW)
        ->storeToURL(fileUrl(output), properties({
                                          property("FilterName", Any(OUString::createFromAscii(kDefaultOutputType.officeFilter))),
                                          property("Overwrite", Any(true)),
                                      }));

    clock.mark(JobPhase::CleanUp);
    close(presentation);
    return clock.finish();
}

} // namespace

// css::uno::Exception is the base of the office's exceptions, so one handler covers every UNO call
// made during the conversion.
PhaseTimes runFloorConversion(const Reference<css::uno::XComponentContext> &context, const QString &source,
                              const QString &output, const QString &imageFolder)
{
    try {
        return floorConversion(context, source, output, imageFolder);
    } catch (const css::uno::Exception &error) {
        throw AppError(formatMessage(kFloorFailed, office::detail::toQString(error.Message)));
    }
}

// The context is obtained before the other overload enters its try block, so an error in
// connecting reaches the caller as it was raised.
PhaseTimes runFloorConversion(office::OfficeSession &session, const QString &source, const QString &output,
                              const QString &imageFolder)
{
    return runFloorConversion(office::detail::connectedOfficeContext(session), source, output, imageFolder);
}

} // namespace velloran::bench
