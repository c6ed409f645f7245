#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace velloran::cli {

enum class Command { Convert, ShowHelp, ShowVersion };

struct ConvertRequest {
    Command command = Command::Convert;
    bool overwrite = false;
    // Wait for a work folder that another conversion holds, rather than fail.
    bool wait = true;
    // Pairs converted at once; 0 lets the machine decide.
    int jobs = 0;
    std::vector<std::pair<QString, QString>> pairs; // source, output
};

// The most pairs converted at once that may be asked for.
inline constexpr int kMostJobs = 64;

inline constexpr int kExitConverted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The usage text, for the program named program.
QString usageText(const QString &program);

// The request from the arguments after the program name. "--" ends the
// options, so a name may begin with a dash; --help and --version need no
// names. Raises AppError naming what is wrong when it is not a valid call.
ConvertRequest parseArguments(const QStringList &arguments);

} // namespace velloran::cli
