// The checks before a conversion: their order, their messages, and the
// question before an existing output file is deleted.

#include "convert/ConversionJob.h"
#include "platform/core/AppError.h"
#include "platform/core/FileDescriptor.h"
#include "tests/support/SkipOrFail.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace velloran;

namespace {

// Calls CheckFileNames on real files in a temporary folder and compares the message it raises with
// the expected one. GoogleTest builds a new fixture for each test, so a test starts with a
// one-byte source and no output file; one that needs an existing output makes it itself. failure()
// is the way to the checks: it turns a thrown AppError into text, gives nullopt for a pass, and
// leaves the questions asked and the value returned in questions_ and result_.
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

    // Writes one byte, because a source of zero length is refused as empty. A failed ASSERT here
    // leaves touch() alone; the caller goes on with the failure recorded.
    static void touch(const QString &name)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The message a check raises, or none when it passes.
    std::optional<QString> failure(const QString &source, const QString &output, bool answer = true)
    {
        try {
            questions_.clear();
            // Cases of this program may run side by side: each waits its turn.
            const WorkFolderLock lock([](bool) { return true; });
            // Exceptions other than AppError escape and fail the test. When the checks throw,
            // result_ keeps its value from before, so it tells something only after a nullopt
            // return.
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
    QDir(dir_.path()).mkdir(QStringLiteral("folder.ppt"));
    const QString missing = path("missing.ppt");
    const QString blanks = QStringLiteral("   ");
    // Rows with two faults pin the order: with the output empty as well, an empty or missing
    // source is what gets reported, so its checks come first. Blanks are not treated as empty:
    // three spaces are taken as a file name and reported as not existing. Endings match in either
    // case, as talk.PDF and talk.Pptx pass.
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
    // The rows whose output exists, the source itself and folder.ppt, must be refused before the
    // question is reached; in the others there is nothing to ask about.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toStdString() + " -> " + c.output.toStdString());
        EXPECT_EQ(failure(c.source, c.output), c.message);
        EXPECT_TRUE(questions_.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(source_));
}

// A source that is not a regular file is refused by its kind, by stat alone:
// a pipe opened would block the job, a device would be read without end.
TEST_F(NameCheckTest, SourceThatIsNoDeckFileIsRefusedByItsKind)
{
    const QString fifo = path("pipe.ppt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketName = path("socket.ppt");
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketBytes = QFile::encodeName(socketName);
    // sun_path is a fixed array. Strictly less leaves room for the terminating zero, which the
    // zero-initialised address already holds after the copied bytes. A long temporary path fails
    // here instead of overrunning the array below.
    ASSERT_LT(static_cast<std::size_t>(socketBytes.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketBytes.constData(), static_cast<std::size_t>(socketBytes.size()));
    // bind() is what creates the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    const QString empty = path("empty.ppt");
    QFile(empty).open(QIODevice::WriteOnly);
    QDir(dir_.path()).mkdir(QStringLiteral("folder.ppt"));
    // The expected message gives the link's name but the pipe's kind: the link is followed to find
    // out what it leads to, and the user sees the name that was passed.
    const QString linkToPipe = path("link.ppt");
    ASSERT_TRUE(QFile::link(fifo, linkToPipe));
    const auto openFailed = [](const QString &name, const QString &reason) {
        return QStringLiteral("无法打开演示文稿 \"%1\"：%2").arg(name, reason);
    };

    const struct {
        QString source;
        QString message;
    } cases[] = {
        {fifo, openFailed(fifo, QStringLiteral("这不是演示文稿文件，而是命名管道"))},
        {linkToPipe, openFailed(linkToPipe, QStringLiteral("这不是演示文稿文件，而是命名管道"))},
        {QStringLiteral("/dev/zero"), openFailed(QStringLiteral("/dev/zero"), QStringLiteral("这不是演示文稿文件，而是设备文件"))},
        {socketName, openFailed(socketName, QStringLiteral("这不是演示文稿文件，而是套接字"))},
        {empty, openFailed(empty, QStringLiteral("文件是空的"))},
        // A folder is no file of the name, as before.
        {path("folder.ppt"), path("folder.ppt") + QStringLiteral("文档文件不存在")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(failure(c.source, output_), c.message);
        EXPECT_TRUE(questions_.isEmpty());
        EXPECT_FALSE(QFile::exists(output_));
    }
}

TEST_F(NameCheckTest, SourceReachedAnotherWayIsNotDeleted)
{
    const QString link = path("link.ppt");
    ASSERT_TRUE(QFile::link(source_, link));
    // A hard link is a second name for the same file, with no target to resolve, so comparing
    // resolved paths would miss it. The symbolic link and the /./ spelling do resolve to the
    // source's path.
    const QString hardLink = path("hard.ppt");
    ASSERT_EQ(::link(QFile::encodeName(source_).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString dotted = dir_.path() + QStringLiteral("/./deck.ppt");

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
    // The refusal comes first, then the consent on the same file, which works because neither
    // removes it. failure() clears the list, so one entry means one question per call.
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
    const struct {
        const char *label;
        const char *attribute; // for chattr; none for a read-only file
    } cases[] = {{"read-only", nullptr}, {"immutable", "i"}, {"append-only", "a"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        touch(output_);
        if (c.attribute) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+") + QLatin1String(c.attribute), output_}) != 0) {
                VELLORAN_SKIP_OR_FAIL("chattr cannot set attributes in " << dir_.path().toStdString());
            }
        } else {
            ASSERT_TRUE(QFile::setPermissions(output_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        EXPECT_EQ(failure(source_, output_, true), output_ + QStringLiteral("文档文件已存在,无法删除"));
        // The attribute has to go first: while it is set, the mode cannot be changed nor the file
        // removed, and the temporary folder could not be deleted either. The check above is an
        // EXPECT, so a failure still reaches this cleanup.
        if (c.attribute)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-") + QLatin1String(c.attribute), output_});
        EXPECT_TRUE(QFile::exists(output_));
        QFile::setPermissions(output_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(output_);
    }
}

} // namespace
