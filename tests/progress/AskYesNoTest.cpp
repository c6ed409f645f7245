/*
 * Checks AskYesNo with a QuestionAnswerer in place of the person at the screen. The tests create
 * the answerer before the call, because AskYesNo returns its result once the box has been
 * answered. The answerer gives the chosen answer and records the box, and the tests read that
 * record through seen() afterwards.
 */
#include "QuestionAnswerer.h"

#include "util/MessageBoxes.h"
#include "util/Translations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velloran::test {
namespace {

TEST(AskYesNo, OnlyOkAnswersYes)
{
    struct Case {
        const char *name;
        Answer answer;
        bool expected;
    };
    const Case cases[] = {
        {"OK", Answer::Ok, true},
        {"Cancel", Answer::Cancel, false},
        {"Escape", Answer::Escape, false},
        {"closed", Answer::Close, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so an earlier box cannot satisfy the check of seen().
        const QuestionAnswerer answerer(c.answer);
        EXPECT_EQ(AskYesNo(QStringLiteral("/tmp/out.ppt文件已存在是否删除"), QStringLiteral("标题"), nullptr), c.expected);
        // Three cases expect false, which a call that showed no box could also return.
        ASSERT_TRUE(answerer.seen());
    }
}

TEST(AskYesNo, AsksWithQuestionIconOkCancelAndCancelAsDefault)
{
    const QuestionAnswerer answerer(Answer::Cancel);
    AskYesNo(QStringLiteral("问题"), QStringLiteral("标题"), nullptr);

    ASSERT_TRUE(answerer.seen());
    const SeenQuestion &seen = *answerer.seen();
    EXPECT_EQ(seen.text, QStringLiteral("问题"));
    EXPECT_EQ(seen.caption, QStringLiteral("标题"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(seen.cancelIsDefault);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

// Qt's own texts follow the program's language once its translation is in.
TEST(AskYesNo, StandardButtonsReadInChinese)
{
    // Must precede AskYesNo, as the buttons get their texts when the box is built.
    InstallQtTranslation(*QCoreApplication::instance());
    const QuestionAnswerer answerer(Answer::Cancel);
    AskYesNo(QStringLiteral("/tmp/out.ppt文件已存在是否删除"), QStringLiteral("/tmp/out.ppt文件已存在是否删除"), nullptr);

    ASSERT_TRUE(answerer.seen());
    EXPECT_EQ(answerer.seen()->okText, QStringLiteral("确定"));
    EXPECT_EQ(answerer.seen()->cancelText, QStringLiteral("取消"));
    // Where a person wants to look at the box: VELLORAN_SCREENSHOTS names a folder.
    const QString shots = qEnvironmentVariable("VELLORAN_SCREENSHOTS");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(answerer.seen()->picture.save(shots + QStringLiteral("/question-box.png")));
    }
}

} // namespace
} // namespace velloran::test
