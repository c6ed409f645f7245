// Names as the lines on standard error and the window show them: control
// characters and bytes that are not UTF-8 written out, the rest as it is.

#include "platform/core/AppError.h"
#include "platform/core/ShownText.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velloran;

namespace {

TEST(ShownTextTest, ControlCharactersAndBadBytesAreWrittenOut)
{
    const struct {
        QByteArray bytes;
        QString shown;
        bool utf8;
    } cases[] = {
        {"out.ppt", QStringLiteral("out.ppt"), true},
        {"季度 报告.ppt", QStringLiteral("季度 报告.ppt"), true},
        {"a\nb.ppt", QStringLiteral("a\\nb.ppt"), true},
        {"a\tb\rc", QStringLiteral("a\\tb\\rc"), true},
        {"\x1b[31mred", QStringLiteral("\\x1b[31mred"), true},
        {"del\x7f", QStringLiteral("del\\x7f"), true},
        // A C1 control, U+0085 (next line).
        {"next\xc2\x85line", QStringLiteral("next\\xc2\\x85line"), true},
        {"out\xff\xfe.ppt", QStringLiteral("out\\xff\\xfe.ppt"), false},
        // Cut short, overlong, a surrogate, beyond U+10FFFF.
        {"\xe5\xad", QStringLiteral("\\xe5\\xad"), false},
        {"\xc0\xaf", QStringLiteral("\\xc0\\xaf"), false},
        {"\xed\xa0\x80", QStringLiteral("\\xed\\xa0\\x80"), false},
        {"\xf4\x90\x80\x80", QStringLiteral("\\xf4\\x90\\x80\\x80"), false},
        // Four bytes, valid: kept.
        {"\xf0\x9f\x98\x80", QString::fromUtf8("\xf0\x9f\x98\x80"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(ShownText(QByteArrayView(c.bytes)), c.shown);
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8);
    }
    EXPECT_EQ(ShownText(QStringLiteral("a\nb")), QStringLiteral("a\\nb"));
}

std::optional<QString> refusalOf(std::vector<const char *> arguments)
{
    try {
        RequireUtf8Arguments(static_cast<int>(arguments.size()), arguments.data());
        return std::nullopt;
    } catch (const AppError &error) {
        return error.message();
    }
}

// The program's own name is not checked: it names no file to convert.
TEST(ShownTextTest, ArgumentsThatAreNotUtf8AreRefusedByName)
{
    EXPECT_EQ(refusalOf({"\xff-program", "a.ppt", "b.ppt"}), std::nullopt);
    EXPECT_EQ(refusalOf({"program", "a.ppt", "out\xff\xfe.ppt", "c\xff.ppt"}),
              QStringLiteral("out\\xff\\xfe.ppt不是有效的 UTF-8 文本，不能作为文件名"));
}

} // namespace
