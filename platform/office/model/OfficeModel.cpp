/*
 * Opens, creates, sizes, saves and closes presentations in the office over UNO, behind objects
 * shaped like PowerPoint's automation model. The objects hold shared refs, and those reached from
 * one presentation work on the same detail::Document, which carries the model, the file name and
 * office objects fetched earlier. Work in the office runs inside officeCall, which is given an
 * operation name and the Failure to report. A presentation made by Add counts as empty until
 * Slides::Add claims the page it came with. Closing drops the remembered objects, so slides and
 * shapes taken from a presentation are of no use after Close.
 */
#include "platform/office/OfficeLost.h"
#include "platform/office/OfficeModel.h"

#include "platform/core/AppError.h"
#include "platform/core/SystemErrors.h"
#include "platform/formats/OutputFormats.h"
#include "platform/formats/SlidePage.h"
#include "platform/office/model/OfficeDeckFiles.h"
#include "platform/office/model/OfficeDocuments.h"
#include "platform/office/model/OfficeEncryptedDecks.h"
#include "platform/office/model/OfficeFileNames.h"
#include "platform/office/calls/OfficeInteraction.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <rtl/ref.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <variant>

namespace velloran::office {

using detail::Failure;
using detail::isTrue;
using detail::LoadedDocument;
using detail::officeCall;
using detail::properties;
using detail::raiseOpenError;
using detail::property;
using detail::ReadName;
using detail::StagingFolder;

namespace {

const char kPageWidthProperty[] = "Width";
const char kPageHeightProperty[] = "Height";
// Impress's title slide layout: a title and a subtitle placeholder.
constexpr sal_Int16 kImpressTitleLayout = 0;

// namePlaceholders treats a shape as a placeholder when its type starts with this; other shapes on
// the page are passed over.
const char kPlaceholderTypePrefix[] = "com.sun.star.presentation.";
const char kTitleShapeType[] = "com.sun.star.presentation.TitleTextShape";

// What messages call the presentation: the name it was opened from or last saved under.
// Presentations::Add stores an empty name, so a new presentation is untitled until SaveAs
// succeeds.
QString displayName(const detail::Document &document)
{
    return document.fileName.isEmpty() ? messages::Untitled : document.fileName;
}

// Asked to open a file for writing that cannot be written, PowerPoint opens
// it read-only; the office would refuse it.
bool canWrite(const QString &fileName)
{
    return ::access(QFile::encodeName(fileName).constData(), W_OK) == 0;
}

// The reason for a load that threw nothing but gave no presentation. It returns a reference, so
// both branches must name objects that outlive the call; a temporary here would dangle.
const QString &refusalReason(detail::LoadRefusal refusal)
{
    return refusal == detail::LoadRefusal::OtherDocument ? messages::NotPresentation : messages::Unreadable;
}

void closeDocument(const css::uno::Reference<css::lang::XComponent> &model)
{
    // With true, a party that vetoes the close takes over the duty of closing the document later;
    // the veto itself still arrives here as an exception.
    css::uno::Reference<css::util::XCloseable>(model, css::uno::UNO_QUERY_THROW)->close(true);
}

// Each call makes a new Document, so two open presentations never share cached pages, counts or
// names, while the objects later derived from the returned ref do share this one.
std::shared_ptr<ObjectRef> documentRef(const ObjectRef &application, const css::uno::Reference<css::lang::XComponent> &model,
    const QString &fileName)
{
    auto document = std::make_shared<detail::Document>();
    document->model = model;
    document->fileName = fileName;
    auto ref = detail::relatedRef(application, model);
    ref->document = std::move(document);
    return ref;
}

// Asks the model for its pages at first use and keeps the answer, which spares later calls a round
// trip. After dropCachedObjects the model is asked again, and a closed one fails there.
css::uno::Reference<css::drawing::XDrawPages> drawPages(detail::Document &document)
{
    if (!document.pages.is())
        document.pages = css::uno::Reference<css::drawing::XDrawPagesSupplier>(document.model, css::uno::UNO_QUERY_THROW)->getDrawPages();
    return document.pages;
}

// The office's objects a closed presentation no longer needs; calls on it
// then fail on the closed model itself. Dropped after the close, so that
// none of them is released in the office while it closes the presentation.
void dropCachedObjects(detail::Document &document)
{
    document.backgroundsKeptUntilClosed.clear();
    document.pages.clear();
    // Without this, a count taken before the close would still be answered from memory instead of
    // failing on the closed model.
    document.pageCount.reset();
    document.exportFilter.clear();
    document.graphicProvider.clear();
    document.bitmapTable.clear();
    document.namedShapes.clear();
    document.backgroundCopy.drop();
    document.masterFill.clear();
}

// The pages the office holds, counted once and then remembered. Slides::Add keeps the number in
// step: an opened deck of 5 pages is counted once, and one insertion makes the remembered count 6
// without asking again. The unused page of a new presentation would be included, so
// Slides::get_Count checks for that first.
int pageCount(detail::Document &document)
{
    if (!document.pageCount)
        document.pageCount = static_cast<int>(drawPages(document)->getCount());
    return *document.pageCount;
}

// Page 0 stands for the whole presentation when its size is read or set. With no pages, getByIndex
// throws: pageDimension turns that into 0, while setPageDimension lets it through to the
// officeCall around it.
css::uno::Reference<css::beans::XPropertySet> firstPageProperties(detail::Document &document)
{
    return css::uno::Reference<css::beans::XPropertySet>(drawPages(document)->getByIndex(0), css::uno::UNO_QUERY_THROW);
}

// Impress gives every page and master the size set on one of them.
void setPageDimension(detail::Document &document, const char *dimension, int value)
{
    // The value goes to the office unconverted and unchecked, and pageDimension reads it back the
    // same way, so both sides must use the office's own unit.
    firstPageProperties(document)->setPropertyValue(OUString::createFromAscii(dimension), css::uno::Any(sal_Int32{value}));
}

// 0 when there is no first page or it has no such size.
int pageDimension(detail::Document &document, const char *dimension)
{
    // This stays 0 as well when the property holds something that is not a number of this type,
    // because >>= then leaves its target alone.
    sal_Int32 value = 0;
    try {
        firstPageProperties(document)->getPropertyValue(OUString::createFromAscii(dimension)) >>= value;
    } catch (const css::lang::IndexOutOfBoundsException &) {
        return 0;
    } catch (const css::beans::UnknownPropertyException &) {
        return 0;
    }
    return value;
}

// Reading and setting either dimension reports this one failure, so only the operation name given
// to officeCall tells them apart.
Failure pageSetupFailure(const detail::Document &document)
{
    return Failure{messages::PageSetupFailed, {displayName(document)}};
}

// The shape's type, which Impress gives as a presentation shape's to its
// placeholders and to nothing else. The interface is marked deprecated in
// favour of asking the shape's services, which costs two round trips to the
// office where this costs one.
OUString shapeType(const css::uno::Reference<css::drawing::XShape> &shape)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return shape->getShapeType();
#pragma GCC diagnostic pop
}

// Gives the title layout's placeholders the names PowerPoint gives them, in
// this layer; the office learns them when the presentation is saved.
void namePlaceholders(detail::Document &document, const css::uno::Reference<css::drawing::XDrawPage> &page)
{
    const sal_Int32 count = page->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        const css::uno::Reference<css::drawing::XShape> shape(page->getByIndex(i), css::uno::UNO_QUERY_THROW);
        const OUString type = shapeType(shape);
        if (!type.startsWith(kPlaceholderTypePrefix))
            continue;
        // Only the exact title type gets the title name; whatever else carries the placeholder
        // prefix is taken for the subtitle. That holds for the title layout, the one layout
        // Slides::Add accepts, and another layout would need more cases here.
        const QString name = QString::fromLatin1(type == kTitleShapeType ? kTitlePlaceholderName : kSubtitlePlaceholderName);
        // The page is stored with the name because slides made by Slides::Add all use the same two
        // names. Shapes::Item needs both to find the right shape.
        document.namedShapes.push_back({page, name, shape});
    }
}

// The placeholders still on their pages keep their names in the deck.
void giveNamesToOffice(const detail::Document &document)
{
    // Shape::Delete removes its shape's entry from this list, so no shape deleted that way is
    // named here.
    for (const detail::Document::NamedShape &named : document.namedShapes)
        css::uno::Reference<css::container::XNamed>(named.shape, css::uno::UNO_QUERY_THROW)->setName(detail::toOUString(named.name));
}

// By the output name's ending; anything the office does not write is
// written as the default.
const char *saveFilterFor(const QString &fileName)
{
    const OutputType *type = outputTypeOf(fileName);
    // An ending outputTypeOf does not know gives null, and a known type may have no office filter;
    // both cases take the default's filter.
    return type && type->officeFilter ? type->officeFilter : kDefaultOutputType.officeFilter;
}

} // namespace

// Throws an AppError unless the folder fileName lies in exists and can be written to. It looks at
// the folder only, not at a file already there, and a bare file name is taken as lying in the
// current directory.
void RequireSavableFolder(const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    const auto raise = [&](const QString &reason) { throw AppError(formatMessage(messages::SaveFailed, {fileName, reason})); };
    // The office would create a missing folder; PowerPoint fails, and so do we.
    if (!QFileInfo(folder).isDir())
        raise(formatMessage(messages::FolderMissing, {QDir::toNativeSeparators(folder)}));
    // Making a file in a folder takes both write and search permission. The reason shown comes
    // from the errno set here, so nothing that might change errno belongs between this check and
    // the raise.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        raise(SystemErrorText(errno));
}

Application::Application(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

Presentations Application::get_Presentations()
{
    return Presentations(ref_);
}

Presentations::Presentations(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

// A load ends in one of three ways: with a model, with a LoadRefusal, or with an exception. Only a
// model becomes a Presentation. The other two are first checked for a missing password, so that
// the user hears of that and not of an unreadable file.
Presentation Presentations::Open(const QString &fileName, int readOnly, int untitled, int /*withWindow*/)
{
    // The office runs headless: no presentation ever gets a window.
    RequireDeckFile(fileName);
    // The office reads the deck under readName->name(), while messages and the document go on
    // using fileName. The document takes hold of it below and lets go only once Close has
    // succeeded, so it lasts as long as the office has the deck open.
    auto readName = std::make_shared<const ReadName>(fileName, messages::OpenFailed);
    return officeCall(*ref_, "Presentations.Open", Failure{messages::OpenFailed, {fileName}}, [&] {
        // Held here as well as in the arguments, because passwordAsked is read after the load has
        // ended, even when it ended in an exception.
        const rtl::Reference<detail::AbortingInteractionHandler> handler(new detail::AbortingInteractionHandler);
        const css::uno::Sequence<css::beans::PropertyValue> arguments = properties({
            property("ReadOnly", css::uno::Any(isTrue(readOnly) || !canWrite(fileName))),
            property("AsTemplate", css::uno::Any(isTrue(untitled))),
            property("InteractionHandler", css::uno::Any(css::uno::Reference<css::task::XInteractionHandler>(handler.get()))),
        });
        const OUString url = detail::fileUrl(readName->name());
        std::variant<css::uno::Reference<css::lang::XComponent>, detail::LoadRefusal> load;
        try {
            load = detail::loadPresentation(ref_->context, url, arguments);
        } catch (const css::uno::Exception &) {
            // The handler's answer costs nothing, so it comes first; the file is examined for
            // old-style encryption only if no password was asked for.
            if (handler->passwordAsked() || detail::isEncryptedPowerPoint97(ref_->context, url))
                raiseOpenError(fileName, messages::PasswordProtected);
            throw;
        }
        // An encrypted package is recognised only once its password is known.
        if (const auto *refusal = std::get_if<detail::LoadRefusal>(&load))
            raiseOpenError(fileName, handler->passwordAsked() ? messages::PasswordProtected : refusalReason(*refusal));
        // std::get cannot throw here as long as raiseOpenError does not return: a refusal has then
        // left the function already.
        auto ref = documentRef(*ref_, std::get<css::uno::Reference<css::lang::XComponent>>(load), fileName);
        ref->document->readName = std::move(readName);
        return Presentation(std::move(ref));
    });
}

// The office gives a new presentation one page, whereas PowerPoint's starts with none. The page is
// marked unused, so Slides::get_Count answers 0 and the first Slides::Add takes it over instead of
// inserting a second one.
Presentation Presentations::Add(int /*withWindow*/)
{
    return officeCall(*ref_, "Presentations.Add", Failure{messages::CreateFailed, {}}, [&] {
        LoadedDocument loaded(detail::createPresentation(ref_->context));
        auto ref = documentRef(*ref_, loaded.model(), QString());
        setPageDimension(*ref->document, kPageWidthProperty, kClassicPageWidth);
        setPageDimension(*ref->document, kPageHeightProperty, kClassicPageHeight);
        ref->document->initialPageUnused = true;
        ref->document->madeHere = true;
        // Until here the new document belongs to loaded, since setting the size may throw. Hand it
        // over only when no office call is left to fail.
        loaded.handOver();
        return Presentation(std::move(ref));
    });
}

Presentation::Presentation(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

Slides Presentation::get_Slides()
{
    return Slides(ref_);
}

PageSetup Presentation::get_PageSetup()
{
    return PageSetup(ref_);
}

// The office stores into a staged file, and publish runs only after the store has succeeded. The
// filter is chosen by the ending of fileName, not by the staged file's name.
void Presentation::SaveAs(const QString &fileName, int fileFormat, int /*embedTrueTypeFonts*/)
{
    // Fonts are the office's business: it embeds none in these formats.
    if (fileFormat != ppSaveAsDefault)
        throw AppError(formatMessage(messages::SaveFailed, {fileName, formatMessage(messages::FormatUnsupported, {QString::number(fileFormat)})}));
    RequireSavableFolder(fileName);
    const StagingFolder staging(fileName, messages::SaveFailed);
    // Handlers are tried in order, so the one for a lost office has to stay ahead of the AppError
    // one, which would reword it as a failed save.
    try {
        officeCall(*ref_, "Presentation.SaveAs", Failure{messages::SaveFailed, {fileName}}, [&] {
            // The names must reach the office before the store, or the saved deck would lack them
            // and later readers would not find the placeholders by name.
            giveNamesToOffice(*ref_->document);
            const css::uno::Reference<css::frame::XStorable> storable(ref_->document->model, css::uno::UNO_QUERY_THROW);
            // storeToURL writes a copy and leaves the model's own location alone, so the open
            // presentation does not become tied to the staging folder.
            storable->storeToURL(detail::fileUrl(staging.stagedFile()), properties({
                property("FilterName", css::uno::Any(OUString::createFromAscii(saveFilterFor(fileName)))),
                property("Overwrite", css::uno::Any(true)),
            }));
        });
    } catch (const office::OfficeLostError &) {
        // Nothing was written; the deck can be saved again on a new office.
        throw;
    } catch (const AppError &error) {
        // This relies on raiseSaveFailure throwing: if it returned, the code would go on to
        // publish a file the office had failed to write.
        staging.raiseSaveFailure(error.message());
    }
    staging.publish();
    // Changed last, so that after a failed save messages still use the earlier name.
    ref_->document->fileName = fileName;
}

void Presentation::Close()
{
    detail::Document &document = *ref_->document;
    // The guard runs when the function is left, by return or by exception, and so after the close
    // in either case. readName is different: it is released only when the close has succeeded.
    const auto dropAfterwards = qScopeGuard([&] { dropCachedObjects(document); });
    officeCall(*ref_, "Presentation.Close", Failure{messages::CloseFailed, {displayName(document)}},
               [&] { closeDocument(document.model); });
    document.readName.reset();
}

PageSetup::PageSetup(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

// A new presentation has a width although its slide count is 0, since its unused page is there to
// be asked. An opened deck without pages gives 0.
int PageSetup::get_SlideWidth() const
{
    detail::Document &document = *ref_->document;
    return officeCall(*ref_, "PageSetup.SlideWidth", pageSetupFailure(document),
        [&] { return pageDimension(document, kPageWidthProperty); });
}

int PageSetup::get_SlideHeight() const
{
    detail::Document &document = *ref_->document;
    return officeCall(*ref_, "PageSetup.SlideHeight", pageSetupFailure(document),
        [&] { return pageDimension(document, kPageHeightProperty); });
}

// Unlike the getter, this fails on a presentation without pages, as there is no first page to set
// the width on.
void PageSetup::put_SlideWidth(int width)
{
    detail::Document &document = *ref_->document;
    officeCall(*ref_, "PageSetup.SlideWidth", pageSetupFailure(document),
        [&] { setPageDimension(document, kPageWidthProperty, width); });
}

void PageSetup::put_SlideHeight(int height)
{
    detail::Document &document = *ref_->document;
    officeCall(*ref_, "PageSetup.SlideHeight", pageSetupFailure(document),
        [&] { setPageDimension(document, kPageHeightProperty, height); });
}

Slides::Slides(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

int Slides::get_Count() const
{
    detail::Document &document = *ref_->document;
    return officeCall(*ref_, "Slides.Count", Failure{messages::SlidesFailed, {displayName(document)}}, [&] {
        // The unused page exists in the office but not for the caller, so it is left out without
        // asking the office.
        return document.initialPageUnused ? 0 : pageCount(document);
    });
}

// Slides count from 1 here and pages from 0 in the office, so Item(3) asks for page 2. An index
// past the end comes back from officeCall as an empty reference, and the error is raised outside
// it.
Slide Slides::Item(int index)
{
    detail::Document &document = *ref_->document;
    const Failure failure{messages::SlidesFailed, {displayName(document)}};
    // The count is needed only for the message, so it is fetched on this path alone.
    const auto raiseOutOfRange = [&] {
        const int count = get_Count();
        throw AppError(formatMessage(failure.messageTemplate,
            {displayName(document), formatMessage(messages::IndexOutOfRange, {QString::number(index), QString::number(count)})}));
    };
    // While the first page is unused, the office would hand it out for index 1, although get_Count
    // says there are no slides.
    if (index < 1 || document.initialPageUnused)
        raiseOutOfRange();
    // The office checks the index itself: counting first would cost every
    // slide a round trip more.
    const css::uno::Reference<css::drawing::XDrawPage> page = officeCall(*ref_, "Slides.Item", failure, [&] {
        try {
            return css::uno::Reference<css::drawing::XDrawPage>(drawPages(document)->getByIndex(index - 1), css::uno::UNO_QUERY_THROW);
        } catch (const css::lang::IndexOutOfBoundsException &) {
            return css::uno::Reference<css::drawing::XDrawPage>();
        }
    });
    if (!page.is())
        raiseOutOfRange();
    // The ref stays with the presentation's object; the page set on it is what makes it this
    // slide.
    auto ref = detail::relatedRef(*ref_, ref_->object);
    ref->page = page;
    return Slide(std::move(ref));
}

// Accepts 1 to count + 1, but 1 only while there are no slides. With 3 slides, index 4 becomes
// insertNewByIndex(2), which inserts after the third page, and index 2 becomes
// insertNewByIndex(0), after the first. In a new presentation index 1 reuses the page already
// there.
Slide Slides::Add(int index, int layout)
{
    detail::Document &document = *ref_->document;
    const Failure failure{messages::SlideAddFailed, {displayName(document)}};
    const auto raise = [&](const QString &description) {
        throw AppError(formatMessage(failure.messageTemplate, {displayName(document), description}));
    };
    if (layout != ppLayoutTitle)
        raise(formatMessage(messages::LayoutUnsupported, {QString::number(layout)}));
    const int count = get_Count();
    if (index < 1 || index > count + 1)
        raise(formatMessage(messages::IndexOutOfRange, {QString::number(index), QString::number(count + 1)}));
    // XDrawPages inserts after a given page only.
    if (index == 1 && count > 0)
        raise(messages::InsertFirstUnsupported);

    return officeCall(*ref_, "Slides.Add", failure, [&] {
        const css::uno::Reference<css::drawing::XDrawPages> pages = drawPages(document);
        css::uno::Reference<css::drawing::XDrawPage> page;
        if (document.initialPageUnused)
            page.set(pages->getByIndex(0), css::uno::UNO_QUERY_THROW);
        else
            page = pages->insertNewByIndex(index - 2);
        // A reused page was there before, so only an insertion adds one. Counting right after it,
        // ahead of the calls that may still throw, keeps the number equal to the office's even if
        // one of them does.
        if (document.pageCount && !document.initialPageUnused)
            ++*document.pageCount;
        // The layout has to come before namePlaceholders, because setting it is what puts the
        // title and subtitle shapes on the page.
        css::uno::Reference<css::beans::XPropertySet>(page, css::uno::UNO_QUERY_THROW)
            ->setPropertyValue("Layout", css::uno::Any(kImpressTitleLayout));
        namePlaceholders(document, page);
        // Cleared only when layout and names are done: if either throws, the presentation still
        // counts as empty and the next Add takes the same page.
        document.initialPageUnused = false;
        auto ref = detail::relatedRef(*ref_, ref_->object);
        ref->page = page;
        return Slide(std::move(ref));
    });
}

} // namespace velloran::office
