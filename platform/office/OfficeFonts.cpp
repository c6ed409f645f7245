#include "platform/office/OfficeFonts.h"

#include "platform/fonts/FontMatching.h"

namespace velloran::office::detail {

QProcessEnvironment officeEnvironment(const OfficeSettings &settings)
{
    static const QString kFontconfigFile = QStringLiteral("FONTCONFIG_FILE");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const std::optional<QString> file = fonts::writeConfigurationWithAliases(settings.profileDir))
        environment.insert(kFontconfigFile, *file);
    return environment;
}

} // namespace velloran::office::detail
