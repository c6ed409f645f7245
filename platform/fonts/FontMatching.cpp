#include "platform/fonts/FontMatching.h"

#include "platform/fonts/FontSubstitutes.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

namespace velloran::fonts {

namespace {

const QString kOfficeConfigurationName = QStringLiteral("fonts.conf");
// The aliases' file, where fontconfig's configuration loads them.
constexpr char kAliasFileName[] = VELLORAN_FONT_ALIAS_NAME;

struct ConfigDeleter {
    void operator()(FcConfig *config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct StringDeleter {
    void operator()(FcChar8 *text) const { FcStrFree(text); }
};
struct StrListDeleter {
    void operator()(FcStrList *list) const { FcStrListDone(list); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

QString toQString(const FcChar8 *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

const FcChar8 *fcText(const QByteArray &text)
{
    return reinterpret_cast<const FcChar8 *>(text.constData());
}

QByteArray xmlEscaped(const char *text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// The stand-ins follow a family that a text asks for first, with its own
// binding: the family itself wins where it is installed, and a stand-in
// counts as strongly as the family where it is not. Families in the
// fallback lists of other families stay as they are.
QByteArray aliasElements()
{
    QByteArray xml;
    for (const FontSubstitute &entry : kFontSubstitutes) {
        xml += "  <match target=\"pattern\">\n    <test name=\"family\" qual=\"first\"><string>" + xmlEscaped(entry.family)
            + "</string></test>\n    <edit name=\"family\" mode=\"append\" binding=\"same\">";
        for (const char *substitute : entry.substitutes) {
            if (substitute)
                xml += "<string>" + xmlEscaped(substitute) + "</string>";
        }
        xml += "</edit>\n  </match>\n";
    }
    return xml;
}

QByteArray configuration(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<!-- Stand-ins for the families that presentations name. -->\n<fontconfig>\n"
        + body + "</fontconfig>\n";
}

bool loadsInstalledAliases(FcConfig *config)
{
    const std::unique_ptr<FcStrList, StrListDeleter> files(FcConfigGetConfigFiles(config));
    while (const FcChar8 *file = FcStrListNext(files.get())) {
        if (QFileInfo(toQString(file)).fileName() == QLatin1String(kAliasFileName))
            return true;
    }
    return false;
}

// The system's configuration, the one the office would read. Asked of a
// configuration of our own: without one, fontconfig would load its default
// one, fonts and all, into a process-wide value.
std::optional<QString> systemConfigurationFile(FcConfig *config)
{
    const std::unique_ptr<FcChar8, StringDeleter> file(FcConfigGetFilename(config, nullptr));
    if (!file)
        return std::nullopt;
    return toQString(file.get());
}

// The configuration the office draws with, fonts included.
Config loadOfficeConfiguration()
{
    Config config(FcInitLoadConfig());
    if (!config)
        return nullptr;
    if (!loadsInstalledAliases(config.get()))
        FcConfigParseAndLoadFromMemory(config.get(), fcText(aliasConfiguration()), FcFalse);
    if (!FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}

// Loading it costs tens of milliseconds: it is kept for the next
// conversion, and loaded anew once fonts were added or removed. Jobs side
// by side match with it at once; a reload leaves each the configuration it
// took until it is done with it.
struct SharedConfiguration {
    std::mutex guard;
    std::shared_ptr<FcConfig> config;
};

SharedConfiguration &sharedConfiguration()
{
    static SharedConfiguration shared;
    return shared;
}

std::shared_ptr<FcConfig> loadSharedConfiguration()
{
    return std::shared_ptr<FcConfig>(loadOfficeConfiguration().release(), ConfigDeleter());
}

std::shared_ptr<FcConfig> officeConfiguration()
{
    SharedConfiguration &shared = sharedConfiguration();
    const std::lock_guard lock(shared.guard);
    if (!shared.config)
        shared.config = loadSharedConfiguration();
    return shared.config;
}

QStringList familiesOf(const FcPattern *pattern, bool strongOnly)
{
    QStringList families;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && (!strongOnly || binding == FcValueBindingStrong))
            families << toQString(value.u.s);
    }
    return families;
}

// Whether fontconfig draws the family with itself or a family bound to it
// as strongly, rather than with a fallback.
bool isMatched(FcConfig *config, const QString &family)
{
    const Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, fcText(family.toUtf8()));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(config, pattern.get(), &result));
    if (!match)
        return false;
    const QStringList bound = familiesOf(pattern.get(), true);
    for (const QString &drawn : familiesOf(match.get(), false)) {
        for (const QString &candidate : bound) {
            if (SameFamily(drawn, candidate))
                return true;
        }
    }
    return false;
}

} // namespace

QByteArray aliasConfiguration()
{
    return configuration(aliasElements());
}

std::optional<QString> writeConfigurationWithAliases(const QString &folder)
{
    const Config system(FcInitLoadConfig());
    if (!system || loadsInstalledAliases(system.get()))
        return std::nullopt;
    const std::optional<QString> systemFile = systemConfigurationFile(system.get());
    if (!systemFile)
        return std::nullopt;
    const QByteArray include = "  <include ignore_missing=\"yes\">" + systemFile->toHtmlEscaped().toUtf8() + "</include>\n";

    const QString name = QDir(folder).filePath(kOfficeConfigurationName);
    QSaveFile file(name);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(configuration(include + aliasElements()));
    if (!file.commit())
        return std::nullopt;
    return name;
}

bool SameFamily(QString first, QString second)
{
    const QChar blank = QLatin1Char(' ');
    return first.remove(blank).compare(second.remove(blank), Qt::CaseInsensitive) == 0;
}

void PrepareFontMatching()
{
    SharedConfiguration &shared = sharedConfiguration();
    const std::lock_guard lock(shared.guard);
    if (!shared.config || !FcConfigUptoDate(shared.config.get()))
        shared.config = loadSharedConfiguration();
}

QStringList unmatchedFamilies(const QStringList &families)
{
    if (families.isEmpty())
        return {};
    const std::shared_ptr<FcConfig> config = officeConfiguration();
    if (!config)
        return {};
    QStringList unmatched;
    for (const QString &family : families) {
        if (!family.isEmpty() && !unmatched.contains(family) && !isMatched(config.get(), family))
            unmatched << family;
    }
    return unmatched;
}

} // namespace velloran::fonts
