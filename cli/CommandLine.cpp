/*
 * Turns the command line into a ConvertRequest in one pass and supplies the usage text.
 * parseArguments takes each argument as an option, which sets a field of the request, or as a
 * name, and pairs the names up as source and output afterwards. An invalid call ends in an
 * AppError, so the caller gets a whole request or none.
 */
#include "cli/CommandLine.h"

#include "platform/core/AppError.h"

#include <iterator>
#include <optional>

namespace velloran::cli {

namespace {

const QString kOverwriteOption = QStringLiteral("--overwrite");
const QString kNoWaitOption = QStringLiteral("--no-wait");
const QString kJobsOption = QStringLiteral("--jobs");
const QString kJobsShortOption = QStringLiteral("-j");
// Only the long form takes its value this way: --jobs=4 leaves "4" after seven characters, while
// -j=4 is refused as unknown.
const QString kValueSeparator = QStringLiteral("=");
const QString kHelpOption = QStringLiteral("--help");
const QString kVersionOption = QStringLiteral("--version");
const QString kEndOfOptions = QStringLiteral("--");

const QString kUnknownOption = QStringLiteral("未知的选项 %s");
const QString kNoNames = QStringLiteral("没有给出要转换的文件");
const QString kOutputMissing = QStringLiteral("%s没有对应的输出文件");
const QString kJobsInvalid = QStringLiteral("选项 %s 须跟一个 1 到 %s 之间的整数");

bool isOption(const QString &argument)
{
    // A lone "-" counts as a name; "--" passes as an option, so the parser tests for it itself.
    return argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
}

int jobsValue(const QString &option, const std::optional<QString> &value)
{
    bool ok = false;
    // A missing value leaves ok false, as does text that is no number or overflows int. An
    // explicit 0 is refused too, which keeps 0 for "the machine decides".
    const int jobs = value ? value->toInt(&ok) : 0;
    if (!ok || jobs < 1 || jobs > kMostJobs)
        throw AppError(formatMessage(kJobsInvalid, {option, QString::number(kMostJobs)}));
    return jobs;
}

} // namespace

QString usageText(const QString &program)
{
    return QStringLiteral("用法：%1 [选项] [--] 源文件 输出文件 [源文件 输出文件 ...]\n"
                          "把每个源演示文稿转换成图片演示文稿，写入其后的输出文件。\n"
                          "\n"
                          "选项：\n"
                          "  --overwrite  替换已经存在的输出文件\n"
                          "  -j, --jobs N 同时转换至多 N 对文件，每对各用一个办公套件和一个工作文件夹；\n"
                          "               默认按处理器核数，并以可用内存为限\n"
                          "  --no-wait    所有工作文件夹都被其他转换占用时立即失败，不等它们结束\n"
                          "  --help       显示本说明后退出\n"
                          "  --version    显示版本后退出\n"
                          "  --           其后的参数都是文件名，即使以 - 开头\n")
        .arg(program);
}

ConvertRequest parseArguments(const QStringList &arguments)
{
    ConvertRequest request;
    QStringList names;
    bool options = true;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        // Moves the loop's own iterator onto the value, so that the next turn does not read it as
        // a name.
        const auto nextValue = [&]() -> std::optional<QString> {
            return std::next(argument) != arguments.end() ? std::optional(*++argument) : std::nullopt;
        };
        if (!options || !isOption(*argument))
            names.append(*argument);
        else if (*argument == kEndOfOptions)
            options = false;
        else if (*argument == kJobsOption || *argument == kJobsShortOption) {
            // Copied before nextValue moves argument, so that an error names the option and not
            // its value.
            const QString option = *argument;
            request.jobs = jobsValue(option, nextValue());
        } else if (argument->startsWith(kJobsOption + kValueSeparator))
            request.jobs = jobsValue(kJobsOption, argument->mid(kJobsOption.size() + kValueSeparator.size()));
        else if (*argument == kOverwriteOption)
            request.overwrite = true;
        else if (*argument == kNoWaitOption)
            request.wait = false;
        else if (*argument == kHelpOption)
            request.command = Command::ShowHelp;
        else if (*argument == kVersionOption)
            request.command = Command::ShowVersion;
        else
            throw AppError(formatMessage(kUnknownOption, *argument));
    }
    // Tested after the whole pass: an unknown option fails even beside --help.
    if (request.command != Command::Convert)
        return request;
    if (names.isEmpty())
        throw AppError(kNoNames);
    if (names.size() % 2 != 0)
        throw AppError(formatMessage(kOutputMissing, names.back()));
    // The count is even here, so i + 1 stays in range: a b c d gives (a, b) and (c, d).
    for (qsizetype i = 0; i < names.size(); i += 2)
        request.pairs.emplace_back(names[i], names[i + 1]);
    return request;
}

} // namespace velloran::cli
