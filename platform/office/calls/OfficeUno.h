#pragma once

// The UNO side of the object
// model's handles, the one way every call into the office is made, and the
// connection those calls run over. Users of OfficeModel.h never see this.

#include "platform/office/model/OfficeBackground.h"
#include "platform/office/OfficeModel.h"
#include "platform/office/connection/OfficeWatchdog.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XGraphicExportFilter.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velloran::office {

using rtl::OUString;

class OfficeSession;

namespace detail {

inline constexpr char kJpegMediaType[] = "image/jpeg";
// The quality of the slide pictures the office exports, before stamping.
inline constexpr sal_Int32 kExportQuality = 95;

class ReadName;
struct SessionState;

// A presentation as every handle on it sees it.
struct Document {
    css::uno::Reference<css::lang::XComponent> model;
    QString fileName; // as the caller named it; empty for a new presentation
    // Impress always holds a page; a new presentation counts as empty until
    // the first Slides.Add takes that page.
    bool initialPageUnused = false;
    // Pages, once counted: only this layer adds any, and it keeps the count.
    std::optional<int> pageCount;
    int backgroundPictures = 0; // names the pictures it embeds
    // Fetched or made once per presentation rather than on every call, as
    // each costs a round trip to the office; dropped when it is closed.
    css::uno::Reference<css::drawing::XDrawPages> pages;
    css::uno::Reference<css::drawing::XGraphicExportFilter> exportFilter;
    css::uno::Reference<css::graphic::XGraphicProvider> graphicProvider;
    css::uno::Reference<css::container::XNameContainer> bitmapTable;

    // The placeholders this layer named, so that finding one by its name
    // costs no round trip; a deleted shape leaves the list. Pages and shapes
    // are told apart by their handles, which the connection keeps unique
    // for as long as they are held. The office learns a name only when the
    // presentation is saved with the shape still on its page: most are
    // deleted first.
    struct NamedShape {
        css::uno::Reference<css::drawing::XDrawPage> page;
        QString name;
        css::uno::Reference<css::drawing::XShape> shape;
    };
    std::vector<NamedShape> namedShapes;

    // A presentation this layer made keeps one master for all its slides:
    // the fill that a slide's own background copies from it, read once.
    bool madeHere = false;
    std::vector<css::beans::PropertyValue> masterFill;

    BackgroundCopy backgroundCopy;
    // Every background object of the office's that this layer fetched or
    // made for the presentation, held until it is closed (see keptUntilClosed).
    std::vector<css::uno::Reference<css::beans::XPropertySet>> backgroundsKeptUntilClosed;
    // The short name the office reads a deck of a long path under, kept
    // while the office may read it.
    std::shared_ptr<const ReadName> readName;
};

enum class ColorRole { Fore, Back };

} // namespace detail

struct ObjectRef {
    detail::SessionState *session = nullptr; // of the session the object was reached through
    css::uno::Reference<css::uno::XComponentContext> context; // of the office holding the object
    std::shared_ptr<detail::Document> document; // none for the application
    css::uno::Reference<css::uno::XInterface> object;
    css::uno::Reference<css::drawing::XDrawPage> page; // of a slide, its shapes, its background
    detail::ColorRole color = detail::ColorRole::Fore;
    QString name; // of a shape found by its name
};

namespace detail {

// A handle's object on the same office and document as from.
std::shared_ptr<ObjectRef> relatedRef(const ObjectRef &from, const css::uno::Reference<css::uno::XInterface> &object);

// Any tri-state but msoFalse counts as true, as in the automation interfaces.
inline bool isTrue(int triState)
{
    return triState != msoFalse;
}

OUString toOUString(const QString &text);
QString toQString(const OUString &text);
// A local file name, absolute or relative to the working folder, as the
// file URL the office expects.
OUString fileUrl(const QString &fileName);

css::beans::PropertyValue property(const char *name, const css::uno::Any &value);
css::uno::Sequence<css::beans::PropertyValue> properties(std::initializer_list<css::beans::PropertyValue> values);

// A failure's message: template and the names for all but its last "%s",
// which receives the office's own description of what went wrong.
struct Failure {
    QString messageTemplate;
    QStringList names;
};

// The error for an office exception being handled; call only in a catch block.
[[noreturn]] void raiseCaughtOfficeError(const Failure &failure);
// The same for a call on the session's office: an office of ours that went
// under it is named for what ended it.
[[noreturn]] void raiseCaughtOfficeError(const Failure &failure, SessionState &state);
// The reason for a failure the office gives none for, when the session's
// office has come near its memory bound: that it ran short of memory.
std::optional<QString> memoryShortage(const SessionState &state);

void runBeforeOfficeCallHook(const SessionState &state, const char *operation);
// Whether the object that reported itself disposed is a connection to an
// office, which then is gone.
bool isOfficeConnection(const css::uno::Reference<css::uno::XInterface> &object);

// Bounds one call of the operation on the session's connected office: past
// its limit an office of ours is ended, one found running is only cut off.
CallWatch watchOfficeCall(SessionState &state, const char *operation);
[[noreturn]] void raiseExpiredCallError(const Failure &failure, const CallWatch &watch);

// Makes one call into the office of the session that on was reached
// through: the test hook first, then the call within its limit; any UNO
// exception leaves as AppError built from failure.
template <typename Call>
auto officeCall(const ObjectRef &on, const char *operation, const Failure &failure, Call &&call) -> decltype(call())
{
    runBeforeOfficeCallHook(*on.session, operation);
    const CallWatch watch = watchOfficeCall(*on.session, operation);
    try {
        return call();
    } catch (const css::uno::Exception &) {
        if (watch.expired())
            raiseExpiredCallError(failure, watch);
        raiseCaughtOfficeError(failure, *on.session);
    }
}

// A document just loaded, closed again (without saving) unless handed over:
// a load whose follow-up fails leaves nothing open in the office.
class LoadedDocument {
public:
    explicit LoadedDocument(css::uno::Reference<css::lang::XComponent> model) : model_(std::move(model)) {}
    ~LoadedDocument();
    LoadedDocument(const LoadedDocument &) = delete;
    LoadedDocument &operator=(const LoadedDocument &) = delete;

    const css::uno::Reference<css::lang::XComponent> &model() const { return model_; }
    css::uno::Reference<css::lang::XComponent> handOver() { return std::exchange(model_, nullptr); }

private:
    css::uno::Reference<css::lang::XComponent> model_;
};

// The office's component context and desktop over the session's live
// connection; connects (or starts the office) when there is none.
css::uno::Reference<css::uno::XComponentContext> connectedOfficeContext(OfficeSession &session);
css::uno::Reference<css::frame::XDesktop2> connectedOfficeDesktop(OfficeSession &session);

} // namespace detail

} // namespace velloran::office
