/*
 * Runs one small presentation through the steps a conversion uses: create, export a page as a
 * picture, store, load. The stored deck is the input of the final load, so the steps must keep
 * this order, and the first to throw a UNO exception ends the run quietly. Both files lie in a
 * temporary folder that outlives the documents opened from it.
 */
#include "platform/office/connection/OfficeWarmUp.h"

#include "platform/formats/OutputFormats.h"
#include "platform/office/calls/OfficeUno.h"
#include "platform/office/model/OfficeDocuments.h"

#include <com/sun/star/drawing/GraphicExportFilter.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>

#include <QDir>
#include <QTemporaryDir>

namespace velloran::office::detail {

namespace {

// A picture just big enough to run the export filter.
constexpr sal_Int32 kPictureSide = 8;
const QString kDeckName = QStringLiteral("warm-up.ppt");
const QString kPictureName = QStringLiteral("warm-up.jpg");

// Exports page 0 as a JPEG of 8 by 8 pixels. A document without pages makes getByIndex throw,
// which ends the warm-up.
void exportFirstPage(const css::uno::Reference<css::uno::XComponentContext> &context, const LoadedDocument &document,
                     const QString &pictureFile)
{
    const css::uno::Reference<css::drawing::XDrawPagesSupplier> pages(document.model(), css::uno::UNO_QUERY_THROW);
    const css::uno::Reference<css::lang::XComponent> page(pages->getDrawPages()->getByIndex(0), css::uno::UNO_QUERY_THROW);
    const css::uno::Reference<css::drawing::XGraphicExportFilter> filter = css::drawing::GraphicExportFilter::create(context);
    // The filter has to know its source page before filter() runs, as the arguments below name
    // only the target and its format.
    filter->setSourceDocument(page);
    filter->filter(properties({
        property("URL", css::uno::Any(fileUrl(pictureFile))),
        property("MediaType", css::uno::Any(OUString::createFromAscii(kJpegMediaType))),
        property("FilterData", css::uno::Any(properties({
                                   property("PixelWidth", css::uno::Any(kPictureSide)),
                                   property("PixelHeight", css::uno::Any(kPictureSide)),
                               }))),
    }));
}

} // namespace

void warmUpPresentations(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    // Declared outside the try block, so it is destroyed, and the folder removed, only after the
    // documents inside are gone, also when an exception unwinds them.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return;
    const QString deck = QDir(folder.path()).filePath(kDeckName);
    // Only UNO exceptions are swallowed, among them those of the throwing queries; anything else
    // reaches the caller.
    try {
        {
            // The inner block ends this document's life before the stored file is loaded, so the
            // two are not open side by side.
            const LoadedDocument created(createPresentation(context));
            exportFirstPage(context, created, QDir(folder.path()).filePath(kPictureName));
            css::uno::Reference<css::frame::XStorable>(created.model(), css::uno::UNO_QUERY_THROW)
                ->storeToURL(fileUrl(deck), properties({property("FilterName", css::uno::Any(OUString::createFromAscii(kDefaultOutputType.officeFilter)))}));
        }
        // Loading it is what counts; it is closed again at once.
        const auto reopened = loadPresentation(context, fileUrl(deck), {});
        // The load may yield something other than a model, and then there is nothing to close. The
        // named object takes the model over and is destroyed as soon as the if statement ends.
        if (const auto *model = std::get_if<css::uno::Reference<css::lang::XComponent>>(&reopened))
            const LoadedDocument closedAgain(*model);
    } catch (const css::uno::Exception &) {
        // The first deck pays for what is not loaded yet.
    }
}

} // namespace velloran::office::detail
