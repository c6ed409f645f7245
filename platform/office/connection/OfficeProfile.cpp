/*
 * Reads and writes the office's configuration over UNO, through an updatable view of one node at a
 * time. Both entry points open such a view, compare the values in it with the wanted ones and
 * replace those that differ. Replaced values stay pending in the view until it is committed, so
 * the commit comes last and goes to the same view, and it is left out when nothing differed. UNO
 * exceptions are not caught here and reach the caller.
 */
#include "platform/office/connection/OfficeProfile.h"

#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include <array>

namespace velloran::office::detail {

namespace {

const char kUpdateAccessService[] = "com.sun.star.configuration.ConfigurationUpdateAccess";
const char kDocumentSettingsPath[] = "/org.openoffice.Office.Common/Misc";
const char kProductSettingsPath[] = "/org.openoffice.Setup/Product";
const char kOfficeVersion[] = "ooSetupVersion";
const char kLastVersionSeen[] = "ooSetupLastVersion";
// The office's switches for marking a document as in use: "UseLocking" turns
// all marking off, the other two each way of it.
constexpr std::array kDocumentLockSettings{"UseLocking", "UseDocumentOOoLockFile", "UseDocumentSystemFileLocking"};

// Opens the node at path for writing. The provider hands back a plain interface, and the throwing
// query turns a missing or read-only view into an exception, so callers never hold a null
// reference.
css::uno::Reference<css::container::XNameReplace> settingsNode(const css::uno::Reference<css::uno::XComponentContext> &context,
                                                                const char *path)
{
    const css::uno::Any nodePath(css::beans::NamedValue("nodepath", css::uno::Any(OUString::createFromAscii(path))));
    return css::uno::Reference<css::container::XNameReplace>(
        css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
            OUString::createFromAscii(kUpdateAccessService), css::uno::Sequence<css::uno::Any>(&nodePath, 1)),
        css::uno::UNO_QUERY_THROW);
}

void commit(const css::uno::Reference<css::container::XNameReplace> &settings)
{
    // The same object that took the replacements also offers the batch interface; a view opened
    // afresh would have nothing pending to commit.
    css::uno::Reference<css::util::XChangesBatch>(settings, css::uno::UNO_QUERY_THROW)->commitChanges();
}

// Gives a setting its value; whether it had another. A setting left as it
// was gives the office nothing to write into the profile.
bool replaceIfDifferent(const css::uno::Reference<css::container::XNameReplace> &settings, const char *name,
                        const css::uno::Any &value)
{
    const OUString key = OUString::createFromAscii(name);
    // Any compares type as well as value, so a setting that holds no value yet differs from false
    // and is written.
    if (settings->getByName(key) == value)
        return false;
    settings->replaceByName(key, value);
    return true;
}

} // namespace

void disableDocumentLocking(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    const css::uno::Reference<css::container::XNameReplace> settings = settingsNode(context, kDocumentSettingsPath);
    bool changed = false;
    // The |= calls the function for every switch; a short-circuiting || would stop at the first
    // one changed and leave the rest as they were.
    for (const char *name : kDocumentLockSettings)
        changed |= replaceIfDifferent(settings, name, css::uno::Any(false));
    if (changed)
        commit(settings);
}

void recordOfficeVersionSeen(const css::uno::Reference<css::uno::XComponentContext> &context)
{
    const css::uno::Reference<css::container::XNameReplace> product = settingsNode(context, kProductSettingsPath);
    // The version is copied from the node's own entry. A profile with none recorded, or another
    // one, gets one write and one commit; the next start finds both equal and writes nothing.
    if (replaceIfDifferent(product, kLastVersionSeen, product->getByName(OUString::createFromAscii(kOfficeVersion))))
        commit(product);
}

} // namespace velloran::office::detail
