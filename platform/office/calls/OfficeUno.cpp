#include "platform/office/calls/OfficeUno.h"

#include "platform/core/AppError.h"
#include "platform/core/ProgramNotes.h"
#include "platform/formats/ZipDirectory.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/calls/OfficeSessionState.h"
#include "platform/office/connection/OfficeStartFailure.h"

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/exc_hlp.hxx>

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace velloran::office {

QString messages::Mebibytes(std::uint64_t bytes)
{
    return QString::number(bytes / formats::kMebibyte);
}

namespace {

// The office appends the source location of a failure (" at ./sfx2/…:123"),
// which means nothing to the user.
const QRegularExpression kSourceLocation(QStringLiteral(R"(\s+at \./\S+:\d+)"));

// The office describes a failed read or write by the place in its own code
// and an error code ("... failed: 0x909(Error Area:Io Class:Space Code:9)"),
// which names a file of its own making where it saves. The class of the code
// says what went wrong in words the user can act on.
const QRegularExpression kOfficeErrorCode(QStringLiteral(R"(failed: 0x([0-9a-fA-F]+)\(Error Area:)"));
constexpr int kErrorClassShift = 8;
constexpr unsigned kErrorClassMask = 0x1f;
constexpr int kHexBase = 16;
// The office's error classes.
constexpr unsigned kAccessErrorClass = 5;
constexpr unsigned kSpaceErrorClass = 9;
constexpr unsigned kWriteErrorClass = 12;
struct IoErrorClass {
    unsigned errorClass;
    const QString &description;
};
const IoErrorClass kIoErrorClasses[] = {
    {kAccessErrorClass, messages::AccessDenied},
    {kSpaceErrorClass, messages::DiskFull},
    {kWriteErrorClass, messages::WriteRefused},
};

std::optional<QString> describeIoError(const QString &officeText)
{
    const QRegularExpressionMatch match = kOfficeErrorCode.match(officeText);
    if (!match.hasMatch())
        return std::nullopt;
    const QString code = match.captured(1);
    const unsigned errorClass = (code.toUInt(nullptr, kHexBase) >> kErrorClassShift) & kErrorClassMask;
    for (const IoErrorClass &known : kIoErrorClasses) {
        if (known.errorClass == errorClass)
            return known.description;
    }
    return formatMessage(messages::IoFailed, {QStringLiteral("0x") + code});
}

// A failure the office reported: in the user's words (what its error code
// says, the office gone, or a plain word that it failed), and in its own.
struct CaughtFailure {
    QString reason;
    QString officeText;
    bool officeGone = false;
};

// What the office says when it was refused memory: an allocation or a new
// thread's stack.
const std::array kMemoryRefusals{QStringLiteral("std::bad_alloc"), QStringLiteral("Thread::create failed")};

QString memoryRefused(std::int64_t dataLimit)
{
    return formatMessage(messages::OfficeMemoryRefused, {messages::Mebibytes(static_cast<std::uint64_t>(dataLimit))});
}

CaughtFailure describeCaughtException(std::int64_t dataLimit)
{
    const css::uno::Any caught = cppu::getCaughtException();
    css::uno::Exception exception;
    caught >>= exception;
    QString officeText = detail::toQString(exception.Message).remove(kSourceLocation).trimmed();
    if (officeText.isEmpty())
        officeText = detail::toQString(caught.getValueTypeName());
    if (std::optional<QString> ioError = describeIoError(officeText))
        return {*ioError, officeText};
    if (std::any_of(kMemoryRefusals.begin(), kMemoryRefusals.end(), [&](const QString &refusal) { return officeText.contains(refusal); }))
        return {memoryRefused(dataLimit), officeText};
    css::lang::DisposedException disposed;
    if (caught >>= disposed) {
        if (detail::isOfficeConnection(disposed.Context))
            return {messages::OfficeGone, officeText, true};
        return {messages::ObjectClosed, officeText};
    }
    return {messages::OfficeFailed, officeText};
}


} // namespace

namespace detail {

std::shared_ptr<ObjectRef> relatedRef(const ObjectRef &from, const css::uno::Reference<css::uno::XInterface> &object)
{
    auto ref = std::make_shared<ObjectRef>(from);
    ref->object = object;
    return ref;
}

OUString toOUString(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), static_cast<sal_Int32>(text.size()));
}

QString toQString(const OUString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getStr()), text.getLength());
}

OUString fileUrl(const QString &fileName)
{
    // The office runs in a folder of its own, so a relative name is made
    // absolute here; QUrl escapes "#", "%", spaces and non-ASCII correctly.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    return toOUString(url.toString(QUrl::FullyEncoded));
}

css::beans::PropertyValue property(const char *name, const css::uno::Any &value)
{
    css::beans::PropertyValue result;
    result.Name = OUString::createFromAscii(name);
    result.Value = value;
    return result;
}

css::uno::Sequence<css::beans::PropertyValue> properties(std::initializer_list<css::beans::PropertyValue> values)
{
    return css::uno::Sequence<css::beans::PropertyValue>(values.begin(), static_cast<sal_Int32>(values.size()));
}

namespace {

[[noreturn]] void raiseFailure(const Failure &failure, const CaughtFailure &caught)
{
    const QString message = formatMessage(failure.messageTemplate, failure.names + QStringList{caught.reason});
    // The office's own words and codes mean nothing to the user; they go to
    // standard error (the window's log) for whoever looks into a failure.
    PrintProgramNote(formatMessage(messages::OfficeTextLogged, {caught.officeText, message}));
    if (caught.officeGone)
        throw OfficeLostError(message);
    throw AppError(message);
}

} // namespace

void raiseCaughtOfficeError(const Failure &failure)
{
    raiseFailure(failure, describeCaughtException(kOfficeDataLimit));
}

namespace {

// The bound the session's office runs under; a lower limit of the program's
// own is the office's too.
std::int64_t dataLimitOf(const SessionState &state)
{
    const OfficeProcess *const office = state.startedOffice.get();
    return office ? office->dataLimit() : state.settings.dataLimit;
}

} // namespace

std::optional<QString> memoryShortage(const SessionState &state)
{
    const OfficeProcess *const office = state.startedOffice.get();
    if (!office || !office->cameNearDataLimit())
        return std::nullopt;
    return memoryRefused(office->dataLimit());
}

void raiseCaughtOfficeError(const Failure &failure, SessionState &state)
{
    const std::int64_t dataLimit = dataLimitOf(state);
    CaughtFailure caught = describeCaughtException(dataLimit);
    OfficeProcess *const office = state.startedOffice.get();
    if (caught.officeGone && office && office->waitForExit(kLostOfficeEndWait)) {
        if (const std::optional<int> signal = office->endSignal())
            caught.reason = describeSignalEnd(*signal, dataLimit);
    } else if (caught.reason == messages::OfficeFailed) {
        if (std::optional<QString> shortage = memoryShortage(state))
            caught.reason = *shortage;
    }
    raiseFailure(failure, caught);
}

void raiseExpiredCallError(const Failure &failure, const CallWatch &watch)
{
    const QString message = formatMessage(failure.messageTemplate, failure.names + QStringList{watch.description()});
    // The only fault watched for is a crash of our own office.
    if (watch.faulted())
        throw OfficeLostError(message);
    throw AppError(message);
}

LoadedDocument::~LoadedDocument()
{
    if (!model_.is())
        return;
    try {
        css::uno::Reference<css::util::XCloseable>(model_, css::uno::UNO_QUERY_THROW)->close(true);
    } catch (const css::uno::Exception &) {
        // The failure that ended the load, or the office that went, is what
        // matters.
    }
}

void runBeforeOfficeCallHook(const SessionState &state, const char *operation)
{
    if (state.beforeCallHook)
        state.beforeCallHook(operation);
}

} // namespace detail

} // namespace velloran::office
