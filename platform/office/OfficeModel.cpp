/*
 * Carries a PowerPoint-like object model over to UNO calls on Impress. An application leads to its
 * presentations, a presentation to its slides, and these wrappers hand on one shared ref_, so the
 * file name and the flag for an unused first page in its document are the same for all of them. A
 * call first checks what can be checked here (the file, the folder, the format, the index) and
 * throws an AppError with its own reason, then does its UNO work inside officeCall under an
 * operation name and a Failure message. Indexes are 1-based outside and 0-based in UNO, and a new
 * document's ready-made page stays hidden until the first slide is added.
 */
#include "platform/office/OfficeModel.h"

#include "platform/core/AppError.h"
#include "platform/office/OfficeMessages.h"
#include "platform/office/OfficeUno.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QDir>
#include <QFileInfo>

#include <array>
#include <mutex>

namespace velloran::office {

using detail::Failure;
using detail::fillMessage;
using detail::isTrue;
using detail::officeCall;
using detail::properties;
using detail::property;

namespace {

// A new presentation's page: 4:3, so that 800 x 600 pictures fill it
// undistorted (1/100 mm).
constexpr sal_Int32 kPageWidth = 25400;
constexpr sal_Int32 kPageHeight = 19050;
// Impress's title slide layout: a title and a subtitle placeholder.
constexpr sal_Int16 kImpressTitleLayout = 0;

const QString kTitlePlaceholderName = QStringLiteral("Rectangle 2");
const QString kSubtitlePlaceholderName = QStringLiteral("Rectangle 3");
const char kTitleShapeService[] = "com.sun.star.presentation.TitleTextShape";

// The component loader makes a blank presentation from this URL instead of reading a file. The
// "_blank" target gives each load a frame of its own, so an open document is not replaced by the
// next one.
const char kNewPresentationUrl[] = "private:factory/simpress";
const char kNewFrame[] = "_blank";
const char kPresentationService[] = "com.sun.star.presentation.PresentationDocument";

struct SaveFilter {
    const char *suffix;
    const char *filterName;
};
// By the output name's ending; anything else is PowerPoint 97-2003.
constexpr std::array kSaveFilters{
    SaveFilter{".pptx", "Impress MS PowerPoint 2007 XML"},
    SaveFilter{".odp", "impress8"},
};
// Reached by elimination: "deck.ppt", "deck" and "deck.xyz" are all written in this format.
const char kDefaultSaveFilter[] = "MS PowerPoint 97";

// Refuses everything the office would ask about, so that nothing ever waits
// for input, and remembers whether a password was asked for.
class AbortingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    // The office calls this during a load. It picks the first continuation that is an abort and
    // stops there; a request that offers none is left without a selection.
    void SAL_CALL handle(const css::uno::Reference<css::task::XInteractionRequest> &request) override
    {
        // Extractable rather than equal, so that the more specific requests derived from
        // PasswordRequest, such as those for a document's password, count as well.
        if (request->getRequest().isExtractableTo(cppu::UnoType<css::task::PasswordRequest>::get())) {
            const std::lock_guard lock(mutex_);
            passwordAsked_ = true;
        }
        for (const auto &continuation : request->getContinuations()) {
            const css::uno::Reference<css::task::XInteractionAbort> abort(continuation, css::uno::UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }

    bool passwordAsked() const
    {
        const std::lock_guard lock(mutex_);
        return passwordAsked_;
    }

private:
    // Guards passwordAsked_, which handle writes and the opening code reads; the two need not run
    // on the same thread. It is mutable so that the const getter can lock it.
    mutable std::mutex mutex_;
    bool passwordAsked_ = false;
};

// The name for messages only: a presentation that was added and not yet saved has an empty file
// name, which would leave a hole in the text.
QString displayName(const detail::Document &document)
{
    return document.fileName.isEmpty() ? messages::Untitled : document.fileName;
}

[[noreturn]] void raiseOpenError(const QString &fileName, const QString &description)
{
    throw AppError(fillMessage(messages::OpenFailed, {fileName, description}));
}

// What the office would take for something else: an empty file opens as a
// new document, a folder or a missing file fails with a vague message.
void requireDeckFile(const QString &fileName)
{
    // The order decides the message. A missing file also has size 0 and would otherwise be
    // reported as empty, and a folder's size depends on the file system, so it has to be
    // recognised before the size is looked at.
    const QFileInfo file(fileName);
    if (!file.exists())
        raiseOpenError(fileName, messages::FileMissing);
    if (file.isDir())
        raiseOpenError(fileName, messages::IsFolder);
    if (file.size() == 0)
        raiseOpenError(fileName, messages::FileEmpty);
}

bool isPresentation(const css::uno::Reference<css::lang::XComponent> &model)
{
    const css::uno::Reference<css::lang::XServiceInfo> info(model, css::uno::UNO_QUERY);
    return info.is() && info->supportsService(OUString::createFromAscii(kPresentationService));
}

void closeDocument(const css::uno::Reference<css::lang::XComponent> &model)
{
    // With true, whoever vetoes the close takes over the duty to close the document later. Nothing
    // is saved here, and a model that cannot be closed raises an exception instead of being passed
    // over.
    css::uno::Reference<css::util::XCloseable>(model, css::uno::UNO_QUERY_THROW)->close(true);
}

// Gives a freshly loaded model its Document record, reached through a reference related to the
// application's. An empty fileName marks a presentation that has no file yet.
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

css::uno::Reference<css::drawing::XDrawPages> drawPages(const detail::Document &document)
{
    return css::uno::Reference<css::drawing::XDrawPagesSupplier>(document.model, css::uno::UNO_QUERY_THROW)->getDrawPages();
}

css::uno::Reference<css::frame::XComponentLoader> loader(const ObjectRef &application)
{
    return css::uno::Reference<css::frame::XComponentLoader>(application.object, css::uno::UNO_QUERY_THROW);
}

void setPageSize(const css::uno::Reference<css::drawing::XDrawPage> &page)
{
    // Impress gives every page and master the size set on one of them.
    const css::uno::Reference<css::beans::XPropertySet> pageProperties(page, css::uno::UNO_QUERY_THROW);
    pageProperties->setPropertyValue("Width", css::uno::Any(kPageWidth));
    pageProperties->setPropertyValue("Height", css::uno::Any(kPageHeight));
}

// Gives the title layout's placeholders the names PowerPoint gives them.
// The subtitle placeholder does not name its own service, so it is known
// as the placeholder that is not the title.
void namePlaceholders(const css::uno::Reference<css::drawing::XDrawPage> &page)
{
    // Must run after the layout is set, since it is the layout that creates the placeholders.
    // Telling them apart by "title or not" holds for a layout with exactly one other placeholder;
    // with more, several shapes would get the subtitle's name.
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        const css::uno::Reference<css::lang::XServiceInfo> shape(page->getByIndex(i), css::uno::UNO_QUERY_THROW);
        bool placeholder = false;
        // A value that is not a boolean leaves the flag false, and the shape is then skipped as an
        // ordinary one.
        css::uno::Reference<css::beans::XPropertySet>(shape, css::uno::UNO_QUERY_THROW)->getPropertyValue("IsPresentationObject") >>= placeholder;
        if (!placeholder)
            continue;
        const bool title = shape->supportsService(kTitleShapeService);
        css::uno::Reference<css::container::XNamed>(shape, css::uno::UNO_QUERY_THROW)
            ->setName(detail::toOUString(title ? kTitlePlaceholderName : kSubtitlePlaceholderName));
    }
}

// The first matching ending wins, whatever its case: "Talk.PPTX" is saved with the ".pptx" filter.
const char *saveFilterFor(const QString &fileName)
{
    for (const SaveFilter &filter : kSaveFilters) {
        if (fileName.endsWith(QLatin1String(filter.suffix), Qt::CaseInsensitive))
            return filter.filterName;
    }
    return kDefaultSaveFilter;
}

// The office would create a missing folder; PowerPoint fails, and so do we.
void requireFolderOf(const QString &fileName, const QString &messageTemplate)
{
    // A bare name such as "deck.pptx" resolves against this process's working directory, so that
    // is the folder checked. A path that exists but is a file fails like a missing folder.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw AppError(fillMessage(messageTemplate, {fileName, fillMessage(messages::FolderMissing, {QDir::toNativeSeparators(folder)})}));
}

} // namespace

Application::Application(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

Presentations Application::get_Presentations()
{
    return Presentations(ref_);
}

Presentations::Presentations(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

Presentation Presentations::Open(const QString &fileName, int readOnly, int untitled, int /*withWindow*/)
{
    // The office runs headless: no presentation ever gets a window.
    requireDeckFile(fileName);
    return officeCall("Presentations.Open", Failure{messages::OpenFailed, {fileName}}, [&] {
        // Held by a counted reference here, beyond the one in the arguments, because it is asked
        // after the load whether a password was wanted.
        const rtl::Reference<AbortingInteractionHandler> handler(new AbortingInteractionHandler);
        const css::uno::Sequence<css::beans::PropertyValue> arguments = properties({
            property("Hidden", css::uno::Any(true)),
            property("ReadOnly", css::uno::Any(isTrue(readOnly))),
            property("AsTemplate", css::uno::Any(isTrue(untitled))),
            property("InteractionHandler", css::uno::Any(css::uno::Reference<css::task::XInteractionHandler>(handler.get()))),
            // Lets type detection consider presentation formats only, so
            // that a text file is never opened as a text document.
            property("DocumentService", css::uno::Any(OUString::createFromAscii(kPresentationService))),
        });
        css::uno::Reference<css::lang::XComponent> model;
        // An aborted password request can end the load in two ways, by an exception or by a null
        // model, so the handler is asked in both places. An exception with another cause goes on
        // to officeCall.
        try {
            model = loader(*ref_)->loadComponentFromURL(detail::fileUrl(fileName), kNewFrame, 0, arguments);
        } catch (const css::uno::Exception &) {
            if (handler->passwordAsked())
                raiseOpenError(fileName, messages::PasswordProtected);
            throw;
        }
        if (!model.is())
            raiseOpenError(fileName, handler->passwordAsked() ? messages::PasswordProtected : messages::Unreadable);
        if (!isPresentation(model)) {
            // The document is loaded by now, hidden and in its own frame. Without this close it
            // would stay open in the office with no wrapper left to close it.
            closeDocument(model);
            raiseOpenError(fileName, messages::NotPresentation);
        }
        return Presentation(documentRef(*ref_, model, fileName));
    });
}

Presentation Presentations::Add(int /*withWindow*/)
{
    return officeCall("Presentations.Add", Failure{messages::CreateFailed, {}}, [&] {
        const css::uno::Reference<css::lang::XComponent> model = loader(*ref_)->loadComponentFromURL(
            kNewPresentationUrl, kNewFrame, 0, properties({property("Hidden", css::uno::Any(true))}));
        if (!model.is())
            throw AppError(fillMessage(messages::CreateFailed, {messages::Unreadable}));
        auto ref = documentRef(*ref_, model, QString());
        setPageSize(css::uno::Reference<css::drawing::XDrawPage>(drawPages(*ref->document)->getByIndex(0), css::uno::UNO_QUERY_THROW));
        // Impress creates the document with one page, while callers expect a new presentation to
        // have no slides. The flag makes get_Count answer 0 until Slides::Add takes that page as
        // the first slide.
        ref->document->initialPageUnused = true;
        return Presentation(std::move(ref));
    });
}

Presentation::Presentation(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

QString Presentation::get_FullName() const
{
    // An empty name is returned as it is, not made into a path in the working directory.
    const QString &fileName = ref_->document->fileName;
    return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}

Slides Presentation::get_Slides()
{
    return Slides(ref_);
}

void Presentation::SaveAs(const QString &fileName, int fileFormat, int /*embedTrueTypeFonts*/)
{
    // Fonts are the office's business: it embeds none in these formats.
    if (fileFormat != ppSaveAsDefault)
        throw AppError(fillMessage(messages::SaveFailed, {fileName, fillMessage(messages::FormatUnsupported, {QString::number(fileFormat)})}));
    requireFolderOf(fileName, messages::SaveFailed);
    officeCall("Presentation.SaveAs", Failure{messages::SaveFailed, {fileName}}, [&] {
        const css::uno::Reference<css::frame::XStorable> storable(ref_->document->model, css::uno::UNO_QUERY_THROW);
        storable->storeToURL(detail::fileUrl(fileName), properties({
            property("FilterName", css::uno::Any(OUString::createFromAscii(saveFilterFor(fileName)))),
            property("Overwrite", css::uno::Any(true)),
        }));
    });
    // Done only once the store has succeeded, so a failed save keeps the earlier name. storeToURL
    // writes a copy and leaves the model's own location alone, which makes this field the record
    // of where the presentation was last saved.
    ref_->document->fileName = fileName;
}

void Presentation::Close()
{
    // The reference is kept afterwards and still points to the closed model, so neither this
    // presentation nor its slides should be used from then on.
    officeCall("Presentation.Close", Failure{messages::CloseFailed, {displayName(*ref_->document)}},
        [&] { closeDocument(ref_->document->model); });
}

Slides::Slides(std::shared_ptr<ObjectRef> ref) : ref_(std::move(ref)) {}

int Slides::get_Count() const
{
    const detail::Document &document = *ref_->document;
    return officeCall("Slides.Count", Failure{messages::SlidesFailed, {displayName(document)}}, [&] {
        // Both Item and Add take their valid range from this number, so the hidden page cannot be
        // reached by index either.
        return document.initialPageUnused ? 0 : static_cast<int>(drawPages(document)->getCount());
    });
}

Slide Slides::Item(int index)
{
    const detail::Document &document = *ref_->document;
    const Failure failure{messages::SlidesFailed, {displayName(document)}};
    const int count = get_Count();
    if (index < 1 || index > count)
        throw AppError(fillMessage(failure.messageTemplate,
            {displayName(document), fillMessage(messages::IndexOutOfRange, {QString::number(index), QString::number(count)})}));
    return officeCall("Slides.Item", failure, [&] {
        auto ref = detail::relatedRef(*ref_, ref_->object);
        // Slide 1 is page 0. The range was checked above against get_Count, so with three slides
        // the indexes passed on are 0 to 2.
        ref->page.set(drawPages(document)->getByIndex(index - 1), css::uno::UNO_QUERY_THROW);
        return Slide(std::move(ref));
    });
}

Slide Slides::Add(int index, int layout)
{
    detail::Document &document = *ref_->document;
    const Failure failure{messages::SlideAddFailed, {displayName(document)}};
    const auto raise = [&](const QString &description) {
        throw AppError(fillMessage(failure.messageTemplate, {displayName(document), description}));
    };
    if (layout != ppLayoutTitle)
        raise(fillMessage(messages::LayoutUnsupported, {QString::number(layout)}));
    // One past the end is allowed, to append. An empty presentation accepts index 1 only; one with
    // three slides accepts 2 to 4, as the front is refused below.
    const int count = get_Count();
    if (index < 1 || index > count + 1)
        raise(fillMessage(messages::IndexOutOfRange, {QString::number(index), QString::number(count + 1)}));
    // XDrawPages inserts after a given page only.
    if (index == 1 && count > 0)
        raise(messages::InsertFirstUnsupported);

    // insertNewByIndex takes the 0-based page to insert after, hence index - 2: for a new slide 3
    // it gets 1, the second page. The unused first page is the exception, as it exists already and
    // is only given its layout.
    return officeCall("Slides.Add", failure, [&] {
        const css::uno::Reference<css::drawing::XDrawPages> pages = drawPages(document);
        css::uno::Reference<css::drawing::XDrawPage> page;
        if (document.initialPageUnused)
            page.set(pages->getByIndex(0), css::uno::UNO_QUERY_THROW);
        else
            page = pages->insertNewByIndex(index - 2);
        css::uno::Reference<css::beans::XPropertySet>(page, css::uno::UNO_QUERY_THROW)
            ->setPropertyValue("Layout", css::uno::Any(kImpressTitleLayout));
        namePlaceholders(page);
        // Cleared after the layout and the names are in place. If one of those steps fails on the
        // first slide, the presentation still counts as empty and the next Add takes the same page
        // again.
        document.initialPageUnused = false;
        auto ref = detail::relatedRef(*ref_, ref_->object);
        ref->page = page;
        return Slide(std::move(ref));
    });
}

} // namespace velloran::office
