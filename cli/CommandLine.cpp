#include "cli/CommandLine.h"

#include "platform/core/AppError.h"

namespace velloran::cli {

namespace {

const QString kOverwriteOption = QStringLiteral("--overwrite");
const QString kNoWaitOption = QStringLiteral("--no-wait");
const QString kHelpOption = QStringLiteral("--help");
const QString kVersionOption = QStringLiteral("--version");
const QString kEndOfOptions = QStringLiteral("--");

const QString kUnknownOption = QStringLiteral("未知的选项 %s");
const QString kNoNames = QStringLiteral("没有给出要转换的文件");
const QString kOutputMissing = QStringLiteral("%s没有对应的输出文件");

bool isOption(const QString &argument)
{
    return argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
}

} // namespace

QString usageText(const QString &program)
{
    return QStringLiteral("用法：%1 [选项] [--] 源文件 输出文件 [源文件 输出文件 ...]\n"
                          "把每个源演示文稿转换成图片演示文稿，写入其后的输出文件。\n"
                          "\n"
                          "选项：\n"
                          "  --overwrite  替换已经存在的输出文件\n"
                          "  --no-wait    另一个转换正在使用工作文件夹时立即失败，不等它结束\n"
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
    for (const QString &argument : arguments) {
        if (!options || !isOption(argument))
            names.append(argument);
        else if (argument == kEndOfOptions)
            options = false;
        else if (argument == kOverwriteOption)
            request.overwrite = true;
        else if (argument == kNoWaitOption)
            request.wait = false;
        else if (argument == kHelpOption)
            request.command = Command::ShowHelp;
        else if (argument == kVersionOption)
            request.command = Command::ShowVersion;
        else
            throw AppError(formatMessage(kUnknownOption, argument));
    }
    if (request.command != Command::Convert)
        return request;
    if (names.isEmpty())
        throw AppError(kNoNames);
    if (names.size() % 2 != 0)
        throw AppError(formatMessage(kOutputMissing, names.back()));
    for (qsizetype i = 0; i < names.size(); i += 2)
        request.pairs.emplace_back(names[i], names[i + 1]);
    return request;
}

} // namespace velloran::cli
