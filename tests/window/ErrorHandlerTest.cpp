/*
 * Checks the final dot that ErrorBoxText puts on a message, then what runCommand does with a
 * command that throws. The second test reads each box back through a MessageBoxCatcher, which has
 * to exist before the command runs. Its expected texts end in a dot too, so both tests pin the
 * same wording.
 */
#include "tests/support/ModalCatcher.h"

#include "app/Application.h"
#include "platform/core/AppError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velloran {
namespace {

// A "." follows a message whose last UTF-8 byte sorts after ".".
TEST(ErrorBoxText, AddsTheDotAfterALastByteThatSortsAfterIt)
{
    // "/" is 0x2F, one above "." at 0x2E, so it gains a dot, while ")", "," and the blank lie
    // below and gain none. A final "." is equal, not greater, and is not doubled. "！" ends in byte
    // 0x81, so it gains one as well.
    const struct {
        const char *message;
        const char *shown;
    } cases[] = {
        {"word文档文件不能为空", "word文档文件不能为空."},
        {"Cannot open file \"a.set\".", "Cannot open file \"a.set\"."},
        {"ends in a letter", "ends in a letter."},
        {"ends in a digit 1", "ends in a digit 1."},
        {"ends in a slash /", "ends in a slash /."},
        {"ends in a bracket )", "ends in a bracket )"},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a blank ", "ends in a blank "},
        {"文件找不到！", "文件找不到！."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST(RunCommand, ShowsWhateverLeavesTheCommandOverItsWindowAndGoesOn)
{
    const struct {
        const char *what;
        std::function<void()> command;
        // The thrown int carries no text, so a fixed one is expected.
        const char *shown;
    } cases[] = {
        {"our error", [] { throw AppError(formatMessage(QStringLiteral("%s文档文件不存在"), QStringLiteral("a.ppt"))); },
         "a.ppt文档文件不存在."},
        {"a standard exception", [] { throw std::runtime_error("bad thing"); }, "bad thing."},
        {"anything else", [] { throw 42; }, "Unknown error."},
    };
    QWidget window;
    for (const auto &c : cases) {
        // A new catcher for each case keeps the count of one free of earlier boxes.
        test::MessageBoxCatcher catcher;
        runCommand(&window, c.command);
        ASSERT_EQ(catcher.boxes().size(), 1u) << c.what;
        EXPECT_EQ(catcher.boxes().front().text, QString::fromUtf8(c.shown)) << c.what;
        EXPECT_EQ(catcher.boxes().front().caption, QStringLiteral("Velloran"));
        EXPECT_EQ(catcher.boxes().front().icon, QMessageBox::Critical);
        EXPECT_EQ(catcher.boxes().front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(catcher.boxes().front().owner, &window) << c.what;
    }

    test::MessageBoxCatcher quiet;
    bool ran = false;
    // A command that returns normally shows no box, even with no window given.
    runCommand(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(quiet.boxes().empty());
}

} // namespace
} // namespace velloran
