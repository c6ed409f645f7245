#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace velloran::cli {

struct ConvertRequest {
    bool overwrite = false;
    std::vector<std::pair<QString, QString>> pairs; // source, output
};

inline constexpr int kExitConverted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The usage text, for the program named program.
QString usageText(const QString &program);

// The request from the arguments after the program name; none when they are
// not a valid call. "--" ends the options, so a name may begin with a dash.
std::optional<ConvertRequest> parseArguments(const QStringList &arguments);

} // namespace velloran::cli
