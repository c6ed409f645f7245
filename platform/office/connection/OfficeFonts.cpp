/*
 * Prepares the environment an office process is started with, and reports which font families the
 * office really drew text with. The environment is built anew at each start or restart of the
 * process. Tracking is a pair of calls around the drawing: one starts it, the other ends it and
 * merges the office's notes into one entry for each requested family.
 */
#include "platform/office/connection/OfficeFonts.h"

#include "platform/fonts/FontMatching.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeModel.h"
#include "platform/office/calls/OfficeUno.h"

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XFontMappingUse.hpp>

#include <QChar>

#include <algorithm>

namespace velloran::office {

namespace detail {

QProcessEnvironment officeEnvironment(const OfficeSettings &settings)
{
    static const QString kFontconfigFile = QStringLiteral("FONTCONFIG_FILE");
    static const QString kTempVariable = QStringLiteral("TMPDIR");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces an inherited TMPDIR, so that the office's leftovers land in the folder that is
    // emptied before the next office is started on this profile.
    environment.insert(kTempVariable, officeTempFolder(settings));
    // Without a file, an inherited FONTCONFIG_FILE stays as it is.
    if (const std::optional<QString> file = fonts::writeConfigurationWithAliases(settings.profileDir))
        environment.insert(kFontconfigFile, *file);
    return environment;
}

} // namespace detail

namespace {

// The office names a face it drew with "Family/Style".
constexpr QChar kStyleSeparator = QLatin1Char('/');

// Throws when the toolkit lacks this interface, so callers never get an empty reference.
css::uno::Reference<css::awt::XFontMappingUse> fontMappingUse(const ObjectRef &ref)
{
    return css::uno::Reference<css::awt::XFontMappingUse>(css::awt::Toolkit::create(ref.context), css::uno::UNO_QUERY_THROW);
}

FontUse fontUseOf(const css::awt::XFontMappingUseItem &item)
{
    FontUse use{detail::toQString(item.originalFont), {}};
    // Only the family is kept: "Carlito/Regular" and "Carlito/Bold" both become "Carlito", which
    // is then listed once.
    for (const OUString &face : item.usedFonts)
        use.drawnWith << detail::toQString(face).section(kStyleSeparator, 0, 0);
    use.drawnWith.removeDuplicates();
    return use;
}

} // namespace

void Application::StartFontUseTracking()
{
    detail::officeCall(*ref_, "Application.StartFontUseTracking", detail::Failure{messages::FontsFailed, {}},
                       [&] { fontMappingUse(*ref_)->startTrackingFontMappingUse(); });
}

std::vector<FontUse> Application::FinishFontUseTracking()
{
    return detail::officeCall(*ref_, "Application.FinishFontUseTracking", detail::Failure{messages::FontsFailed, {}}, [&] {
        // The office notes each use apart; one entry a family is enough.
        std::vector<FontUse> uses;
        for (const css::awt::XFontMappingUseItem &item : fontMappingUse(*ref_)->finishTrackingFontMappingUse()) {
            FontUse use = fontUseOf(item);
            // Entries keep the order in which families were first seen. If Calibri was drawn with
            // Carlito, and later with Carlito and DejaVu Sans, one Calibri entry results, listing
            // Carlito and DejaVu Sans.
            const auto known = std::find_if(uses.begin(), uses.end(), [&](const FontUse &seen) { return seen.requested == use.requested; });
            if (known == uses.end()) {
                uses.push_back(std::move(use));
                continue;
            }
            known->drawnWith << use.drawnWith;
            // Needed again after merging, since fontUseOf() removed repeats only within a single
            // use.
            known->drawnWith.removeDuplicates();
        }
        return uses;
    });
}

} // namespace velloran::office
