#include "cli/CommandLine.h"

namespace velloran::cli {

namespace {

const QString kOverwriteOption = QStringLiteral("--overwrite");
const QString kEndOfOptions = QStringLiteral("--");

} // namespace

QString usageText(const QString &program)
{
    return QStringLiteral("usage: %1 [--overwrite] [--] SOURCE OUTPUT [SOURCE OUTPUT ...]\n"
                          "Turns each SOURCE presentation into a picture presentation OUTPUT.\n"
                          "  --overwrite  replace an OUTPUT that exists already\n")
        .arg(program);
}

std::optional<ConvertRequest> parseArguments(const QStringList &arguments)
{
    ConvertRequest request;
    QStringList names;
    bool options = true;
    for (const QString &argument : arguments) {
        if (options && argument == kEndOfOptions) {
            options = false;
        } else if (options && argument == kOverwriteOption) {
            request.overwrite = true;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return std::nullopt;
        } else {
            names.append(argument);
        }
    }
    if (names.isEmpty() || names.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < names.size(); i += 2)
        request.pairs.emplace_back(names[i], names[i + 1]);
    return request;
}

} // namespace velloran::cli
