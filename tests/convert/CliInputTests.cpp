// What velloran-convert (and the window) refuse before any work: names that
// are not UTF-8, and zip-based decks that would unpack beyond the program's
// bounds; and names with control characters in the result lines.

#include "platform/formats/ZipDirectory.h"
#include "tests/convert/CliTestSupport.h"
#include "tests/support/TestDecks.h"
#include "tests/support/ZipFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>
#include <span>

using namespace velloran;
using namespace velloran::test::cli;

namespace {

// Runs velloran-convert and the window program as child processes and checks exit status, error
// text and what is left on disk. The tests share the decks and environment that CliTest makes once
// for the suite, while each test gets an empty dir_ of its own, so a listing of it shows what a
// run left there. Names that no QString can carry go through runWithRawArguments, all others
// through run. Refused arguments are expected to end with status 2, a pair that fails with status
// 1.
const QString kWindowProgram = QStringLiteral(VELLORAN_WINDOW_PROGRAM);

// Arguments reach the program as the bytes printf makes of them: QProcess
// would pass them as UTF-8.
CliRun runWithRawArguments(const QString &program, const QByteArrayList &printfArguments,
                           const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The word sh fills $0, so the program arrives as $1 and is shifted away. The list of the for
    // loop is fixed when it starts; each turn appends one converted argument and drops one
    // unconverted, so only converted ones remain, in order. The x keeps printf from taking "--"
    // for an option and is cut off again. Each argument is a printf format: a percent sign in it
    // would not come through as written.
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("p=$1; shift; for a; do v=$(printf \"x$a\"); set -- \"$@\" \"${v#x}\"; shift; done; exec \"$p\" \"$@\""),
                          QStringLiteral("sh"), program};
    // The octal escapes are still plain ASCII here, so they survive QString and UTF-8; printf
    // makes the bytes later.
    for (const QByteArray &argument : printfArguments)
        arguments << QString::fromUtf8(argument);
    process.start(QStringLiteral("sh"), arguments);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(kRunLimitMs));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST_F(CliTest, NamesThatAreNotUtf8AreRefusedBeforeAnyWork)
{
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray deck = QFile::encodeName(deck_);
    // Octal 377 and 376 are the bytes ff and fe, which UTF-8 never uses. Octal 303 is c3, which
    // opens a two-byte sequence that the following dot cannot complete. In the last case the first
    // pair is good, yet a.ppt must not appear either.
    const struct {
        const char *label;
        QByteArrayList arguments; // printf formats
        QString shownName;
    } cases[] = {
        {"source", {"--", deck + "\\377\\376", folder + "/out.ppt"}, deck_ + QStringLiteral("\\xff\\xfe")},
        {"output", {"--", deck, folder + "/out\\377\\376.ppt"}, dir_.path() + QStringLiteral("/out\\xff\\xfe.ppt")},
        {"second pair's output", {deck, folder + "/a.ppt", deck, folder + "/\\303.ppt"}, dir_.path() + QStringLiteral("/\\xc3.ppt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun result = runWithRawArguments(kProgram, c.arguments, environment_);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.errors.startsWith(QStringLiteral("velloran-convert: ") + c.shownName
                                             + QStringLiteral("不是有效的 UTF-8 文本，不能作为文件名\n")))
            << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QStringLiteral("用法：velloran-convert"))) << result.errors.toStdString();
        // Hidden entries count too, as the staging folder's name starts with a dot.
        EXPECT_TRUE(QDir(dir_.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        EXPECT_FALSE(QFileInfo::exists(workFolder()));
    }

    const CliRun window = runWithRawArguments(kWindowProgram, {deck + "\\377"}, environment_);
    EXPECT_EQ(window.status, 2);
    // Compared whole, unlike above: no usage text may follow the window's line.
    EXPECT_EQ(window.errors.toStdString(),
              (QStringLiteral("velloran: ") + deck_ + QStringLiteral("\\xff不是有效的 UTF-8 文本，不能作为文件名\n")).toStdString());
}

// A name with a new line in it would split the line a script reads.
TEST_F(CliTest, ControlCharactersInResultLinesAreShownEscaped)
{
    const QString source = dir_.filePath(QStringLiteral("季度\n报告.ppt"));
    ASSERT_TRUE(QFile::copy(deck_, source));
    // The outputs hold the real control characters, the lines their escapes in doubled
    // backslashes: a tab shows as \t, the escape character as \x1b.
    const struct {
        const char *label;
        QString output;
        QString line;
    } cases[] = {
        {"converted", out("out\tx\x1b.ppt"),
         QStringLiteral("velloran-convert: %1/季度\\n报告.ppt: 幻灯片 3/3 → %1/out\\tx\\x1b.ppt").arg(dir_.path())},
        {"refused", out("out\r.txt"),
         QStringLiteral("velloran-convert: %1/季度\\n报告.ppt: 无法写出%1/out\\r.txt：输出文件须以 .ppt、.pptx、.odp、.pdf 结尾，或不带扩展名")
             .arg(dir_.path())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun result = run({QStringLiteral("--"), source, c.output});
        // A raw new line in the output would split into two entries and fail the comparison.
        EXPECT_EQ(result.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{c.line});
    }
    // Only the printed name is escaped; the file keeps the real characters.
    EXPECT_EQ(test::slideCountOf(out("out\tx\x1b.ppt")), 3);
}

// A real bomb: five pictures of 256 MiB of zeros each, deflated, in a file
// of a megabyte or so; known by its signature, whatever its ending.
TEST_F(CliTest, DecksThatWouldUnpackBeyondTheBoundsAreRefused)
{
    std::vector<test::ZipPart> parts{{"[Content_Types].xml", "<Types/>"}};
    for (const char *name : {"ppt/media/image1.bmp", "ppt/media/image2.bmp", "ppt/media/image3.bmp",
                             "ppt/media/image4.bmp", "ppt/media/image5.bmp"}) {
        test::ZipPart picture{name};
        // Five times 256 MiB is the 1280 MiB of the expected message; four would only reach the
        // limit of 1024.
        picture.zeros = 256 * formats::kMebibyte;
        parts.push_back(picture);
    }
    const QByteArray bomb = test::zipFile(parts);
    for (const char *name : {"bomb.pptx", "bomb.ppt"}) {
        SCOPED_TRACE(name);
        const QString source = out(name);
        writeFile(source, bomb);
        const QString output = out("out.ppt");
        const CliRun result = run({QStringLiteral("--"), source, output});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, QStringLiteral("velloran-convert: %1: 无法打开演示文稿 \"%1\"：其中压缩的内容解压后共 1280 MiB，超过上限 1024 MiB\n").arg(source));
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_FALSE(QFileInfo::exists(workFolder()));
        // The source must be the only entry, which also rules out a hidden staging folder.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QString::fromUtf8(name)});
        // Otherwise the next name's listing would show this file as well.
        QFile::remove(source);
    }
}

// Decks the office writes are read, and pass.
TEST_F(CliTest, RealZipDecksAreReadAndConverted)
{
    for (const char *name : {"real.pptx", "real.odp"}) {
        SCOPED_TRACE(name);
        const QString source = test::makeDeck(decks_->path(), QString::fromUtf8(name), 3);
        const QByteArray contents = contentsOf(source);
        const std::optional<formats::ZipUnpacking> unpacking = formats::ReadZipUnpacking(
            static_cast<std::uint64_t>(contents.size()), [&contents](std::uint64_t offset, std::span<std::uint8_t> into) {
                // A read past the end is answered with false, so memcpy stays inside contents.
                if (offset + into.size() > static_cast<std::uint64_t>(contents.size()))
                    return false;
                std::memcpy(into.data(), contents.constData() + offset, into.size());
                return true;
            });
        ASSERT_TRUE(unpacking);
        // With a count of zero the bounds below would pass without having measured anything.
        EXPECT_GT(unpacking->compressedUnpacked, 0U);
        EXPECT_FALSE(formats::IsTooLarge(*unpacking) || formats::IsTooDense(*unpacking));
        const CliRun result = run({QStringLiteral("--"), source, out("out.ppt")});
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(test::slideCountOf(out("out.ppt")), 3);
        // The second deck must write its own output, not be counted by the first one's.
        QFile::remove(out("out.ppt"));
    }
}

} // namespace
