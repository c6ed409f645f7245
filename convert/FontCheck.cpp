/*
 * Builds one message from a list of font families, each quoted and joined with "、", and prints it
 * as a program note behind the source's name.
 */
#include "convert/FontCheck.h"

#include "platform/core/ProgramNotes.h"

namespace velloran {

namespace {

const QString kUnmatchedFonts = QStringLiteral("字体 %1 未安装，文字的换行可能与原稿不同");
const QString kQuotedFamily = QStringLiteral("\"%1\"");
const QString kFamilySeparator = QStringLiteral("、");

} // namespace

QString UnmatchedFontsMessage(const QStringList &unmatched)
{
    if (unmatched.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &family : unmatched)
        quoted << kQuotedFamily.arg(family);
    // Families Arial and Calibri fill %1 with "Arial"、"Calibri" in a single substitution.
    return kUnmatchedFonts.arg(quoted.join(kFamilySeparator));
}

void ReportUnmatchedFonts(const QString &source, const QStringList &unmatched)
{
    if (!unmatched.isEmpty())
        PrintProgramNote(source + QStringLiteral(": ") + UnmatchedFontsMessage(unmatched));
}

} // namespace velloran
