// The checks before a conversion: their order, their messages, and the
// question before an existing output file is deleted.

#include "convert/ConversionJob.h"
#include "platform/core/AppError.h"
#include "tests/support/SkipOrFail.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

using namespace velloran;

namespace {

// Gives a test its own temporary folder with a source that exists and an output that is just a
// name until the test creates it. The files hold one byte, so what the tests expect of
// CheckFileNames() rests on names and file attributes, not on a readable deck.
class NameCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        source_ = path("deck.ppt");
        output_ = path("out.ppt");
        touch(source_);
    }

    QString path(const char *name) const { return dir_.filePath(QString::fromUtf8(name)); }

    static void touch(const QString &name)
    {
        // The file closes when it goes out of scope, so the byte is written by the time the caller
        // goes on. A failed ASSERT_TRUE leaves just this helper; the calling test keeps running.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The message a check raises, or none when it passes.
    std::optional<QString> failure(const QString &source, const QString &output, bool answer = true)
    {
        try {
            // Emptied per call, so a loop sees just the questions of its current case. result_ is
            // not reset: it belongs to this call only if the call returned std::nullopt.
            questions_.clear();
            // Cases of this program may run side by side: each waits its turn.
            const WorkFolderLock lock([](bool) { return true; });
            // The lock lives until the check returns or throws. The callback records the question
            // and gives the canned answer, so a test can tell "not asked" from "asked and
            // refused".
            result_ = CheckFileNames(lock, source, output, [&](const QString &question) {
                questions_.append(question);
                return answer;
            });
            return std::nullopt;
        } catch (const AppError &error) {
            return error.message();
        }
    }

    QTemporaryDir dir_;
    QString source_;
    QString output_;
    QStringList questions_;
    bool result_ = false;
};

TEST_F(NameCheckTest, ChecksRunInOrderWithTheirMessages)
{
    // A name that exists but is no file: as a source it counts as missing, as an output it is
    // refused as a folder.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.ppt"));
    const QString missing = path("missing.ppt");
    // Blanks are not trimmed: three spaces are reported as a missing file, not as an empty name.
    const QString blanks = QStringLiteral("   ");
    // Rows with two faults pin the order of the checks: with both names empty, or a missing source
    // and an empty output, the source's message wins. In the last row the output's parent is a
    // regular file, which counts as a folder that does not exist. std::nullopt marks names that
    // pass.
    const struct {
        QString source;
        QString output;
        std::optional<QString> message;
    } cases[] = {
        {QString(), QString(), QStringLiteral("word文档文件不能为空")},
        {QString(), output_, QStringLiteral("word文档文件不能为空")},
        {blanks, output_, blanks + QStringLiteral("文档文件不存在")},
        {missing, QString(), missing + QStringLiteral("文档文件不存在")},
        {path("folder.ppt"), output_, path("folder.ppt") + QStringLiteral("文档文件不存在")},
        {source_, QString(), QStringLiteral("pdf文档文件不能为空")},
        {source_, output_, std::nullopt},
        {source_, source_, source_ + QStringLiteral("是源文件,不能作为输出文件")},
        {source_, path("folder.ppt"), path("folder.ppt") + QStringLiteral("是一个文件夹，不能作为输出文件")},
        // Any other ending would get a deck of another format under its name.
        {source_, path("talk.txt"),
         QStringLiteral("无法写出%1：输出文件须以 .ppt、.pptx、.odp、.pdf 结尾，或不带扩展名").arg(path("talk.txt"))},
        {source_, path("talk"), std::nullopt},
        {source_, path("talk.PDF"), std::nullopt},
        {source_, path("talk.Pptx"), std::nullopt},
        {source_, path("missing/out.ppt"),
         QStringLiteral("无法保存演示文稿 \"%1\"：文件夹 \"%2\" 不存在").arg(path("missing/out.ppt"), path("missing"))},
        {source_, source_ + QStringLiteral("/out.ppt"),
         QStringLiteral("无法保存演示文稿 \"%1\"：文件夹 \"%2\" 不存在").arg(source_ + QStringLiteral("/out.ppt"), source_)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toStdString() + " -> " + c.output.toStdString());
        EXPECT_EQ(failure(c.source, c.output), c.message);
        // No output among these names is an existing file except the source itself, and that one
        // has to be refused before the question comes up.
        EXPECT_TRUE(questions_.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(source_));
}

TEST_F(NameCheckTest, SourceReachedAnotherWayIsNotDeleted)
{
    const QString link = path("link.ppt");
    ASSERT_TRUE(QFile::link(source_, link));
    const QString hardLink = path("hard.ppt");
    // QFile::link() makes symbolic links on Unix, so the hard link takes the system call. Both
    // names then belong to one inode, with nothing in the path to show it.
    ASSERT_EQ(::link(QFile::encodeName(source_).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString dotted = dir_.path() + QStringLiteral("/./deck.ppt");

    // None of the three names equals source_ as text, so a comparison of strings would let them
    // through, and the output would then take the place of the source.
    for (const QString &output : {link, hardLink, dotted}) {
        SCOPED_TRACE(output.toStdString());
        EXPECT_EQ(failure(source_, output), output + QStringLiteral("是源文件,不能作为输出文件"));
        EXPECT_TRUE(questions_.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(source_));
}

// The answer lets the job go on; the file itself stays until the new deck
// takes its place.
TEST_F(NameCheckTest, ExistingOutputIsAskedAboutAndKept)
{
    touch(output_);
    // Both answers return without an error; a "no" shows only in the result. The second round
    // needs the file that the first one left in place, or no question would be asked.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(failure(source_, output_, answer), std::nullopt);
        EXPECT_EQ(result_, answer);
        EXPECT_EQ(questions_, QStringList{output_ + QStringLiteral("文件已存在是否删除")});
        EXPECT_TRUE(QFile::exists(output_));
    }
}

// Files that a rename could not replace are refused after the question, as
// a file that cannot be deleted is.
TEST_F(NameCheckTest, OutputThatCannotBeReplacedIsKept)
{
    // A null attribute selects the branch that takes away the write bits; the other two go through
    // chattr.
    const struct {
        const char *label;
        const char *attribute; // for chattr; none for a read-only file
    } cases[] = {{"read-only", nullptr}, {"immutable", "i"}, {"append-only", "a"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        touch(output_);
        if (c.attribute) {
            // Any status but 0 counts as unable, including the negative values QProcess::execute()
            // returns when chattr cannot be started or crashes.
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+") + QLatin1String(c.attribute), output_}) != 0) {
                VELLORAN_SKIP_OR_FAIL("chattr cannot set attributes in " << dir_.path().toStdString());
            }
        } else {
            // Missing write bits do not stop root, yet the refusal below is expected whoever runs
            // the test.
            ASSERT_TRUE(QFile::setPermissions(output_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        EXPECT_EQ(failure(source_, output_, true), output_ + QStringLiteral("文档文件已存在,无法删除"));
        // The attribute has to go before the clean-up below: an immutable or append-only file can
        // be neither deleted nor given new permissions, and it would also keep the temporary
        // folder from being removed.
        if (c.attribute)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-") + QLatin1String(c.attribute), output_});
        EXPECT_TRUE(QFile::exists(output_));
        QFile::setPermissions(output_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // All rounds use the same name, so the next touch() must find it free.
        QFile::remove(output_);
    }
}

} // namespace
