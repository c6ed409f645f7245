/*
 * Makes presentations as bare models, either empty or loaded from a URL. A load runs in two
 * stages: type detection first fills in a descriptor, and the filter it names decides between a
 * refusal and a load with that same descriptor. Refusals come back as values, while UNO failures
 * travel as exceptions. Both ways of making a model put it in a LoadedDocument before it is
 * filled, and give it to the caller through handOver as the last step.
 */
#include "platform/office/model/OfficeDocuments.h"

#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include <algorithm>

namespace velloran::office::detail {

namespace {

const char kPresentationService[] = "com.sun.star.presentation.PresentationDocument";
const char kTypeDetectionService[] = "com.sun.star.document.TypeDetection";
const char kFilterFactoryService[] = "com.sun.star.document.FilterFactory";
const char kUrlArgument[] = "URL";
const char kFilterArgument[] = "FilterName";
// In a load's arguments, it asks type detection to prefer the filters of a
// presentation; in a filter's description, it names the kind of document the
// filter makes.
const char kDocumentServiceArgument[] = "DocumentService";

css::uno::Reference<css::uno::XInterface> createService(const css::uno::Reference<css::uno::XComponentContext> &context,
                                                        const char *service)
{
    return context->getServiceManager()->createInstanceWithContext(OUString::createFromAscii(service), context);
}

css::uno::Reference<css::frame::XLoadable> newPresentationModel(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    return css::uno::Reference<css::frame::XLoadable>(createService(context, kPresentationService), css::uno::UNO_QUERY_THROW);
}

template <typename Value>
Value valueOf(const css::uno::Sequence<css::beans::PropertyValue> &values, const char *name)
{
    // Stays value-initialised, so an empty string for OUString, when no entry has the name or its
    // value is of another type. Where a name occurs twice, the last entry that converts wins.
    Value value {};
    for (const css::beans::PropertyValue &entry : values) {
        if (entry.Name.equalsAscii(name))
            entry.Value >>= value;
    }
    return value;
}

bool filterMakesPresentation(const css::uno::Reference<css::uno::XComponentContext> &context, const OUString &filter)
{
    css::uno::Sequence<css::beans::PropertyValue> description;
    // The factory describes a filter as a property sequence inside an Any; if the extraction
    // fails, description stays empty and the answer is false.
    css::uno::Reference<css::container::XNameAccess>(createService(context, kFilterFactoryService), css::uno::UNO_QUERY_THROW)
            ->getByName(filter) >>= description;
    return valueOf<OUString>(description, kDocumentServiceArgument).equalsAscii(kPresentationService);
}

} // namespace

css::uno::Reference<css::lang::XComponent> createPresentation(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    const css::uno::Reference<css::frame::XLoadable> model = newPresentationModel(context);
    // Held before initNew, so that an exception there finds the model already owned.
    LoadedDocument created(css::uno::Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY_THROW));
    model->initNew();
    return created.handOver();
}

std::variant<css::uno::Reference<css::lang::XComponent>, LoadRefusal>
loadPresentation(const css::uno::Reference<css::uno::XComponentContext> &context, const OUString &url,
                 const css::uno::Sequence<css::beans::PropertyValue> &arguments)
{
    // Type detection adds the filter, and the stream it read, to the
    // descriptor that the load then takes.
    css::uno::Sequence<css::beans::PropertyValue> descriptor(arguments.getLength() + 2);
    std::copy(arguments.begin(), arguments.end(), descriptor.getArray());
    // The two extra places follow the caller's arguments: with three of them, the URL goes to
    // index 3 and the document service to index 4.
    descriptor.getArray()[arguments.getLength()] = property(kUrlArgument, css::uno::Any(url));
    descriptor.getArray()[arguments.getLength() + 1] =
        property(kDocumentServiceArgument, css::uno::Any(OUString::createFromAscii(kPresentationService)));
    // The descriptor is passed in and out, so it must be complete before this call and read only
    // after it. The true allows detection to look into the file's contents, not just at its name.
    css::uno::Reference<css::document::XTypeDetection>(createService(context, kTypeDetectionService), css::uno::UNO_QUERY_THROW)
        ->queryTypeByDescriptor(descriptor, true);
    const OUString filter = valueOf<OUString>(descriptor, kFilterArgument);
    if (filter.isEmpty())
        return LoadRefusal::UnknownFormat;
    // A picture, say, has a filter of the drawing program's.
    if (!filterMakesPresentation(context, filter))
        return LoadRefusal::OtherDocument;

    // Made only after both refusals, which therefore have no model to close.
    const css::uno::Reference<css::frame::XLoadable> model = newPresentationModel(context);
    LoadedDocument loading(css::uno::Reference<css::lang::XComponent>(model, css::uno::UNO_QUERY_THROW));
    model->load(descriptor);
    return loading.handOver();
}

} // namespace velloran::office::detail
