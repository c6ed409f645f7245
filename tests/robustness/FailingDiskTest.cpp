// Saving onto a disk that refuses: a read-only file system and a full one.
// The save fails with a message naming the file, and nothing partial is ever
// left under the output's name.

#include "tests/robustness/RobustnessSupport.h"
#include "tests/support/SuiteOffice.h"

#include "platform/core/AppError.h"
#include "platform/core/SystemErrors.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "tests/support/SkipOrFail.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>

namespace velloran::test {
namespace {

constexpr int kSlides = 10;
constexpr qint64 kDiskSize = 8 * 1024 * 1024;
// Far less than any deck needs.
constexpr qint64 kFreeOnFullDisk = 16 * 1024;
// The office writes a deck twice (a copy of its own first), so room for one
// and a half lets it fail half-way through the file it was asked for.
constexpr double kRoomForOneAndAHalf = 1.5;
const QString kFiller = QStringLiteral("filler");
const QString kKeptContent = QStringLiteral("the user's own file");

struct DiskCase {
    const char *label;
    // Makes the disk refuse a file of the given size.
    std::function<bool(TmpfsMount &, qint64 fileSize)> makeFail;
    QStringList expectedEntries; // what the folder holds after the failed save
    const QString *reason;       // the reason the message gives, where it is ours
    bool refusedBeforeTheJob;    // the name check already finds the folder unwritable
};

void PrintTo(const DiskCase &disk, std::ostream *out)
{
    *out << disk.label;
}

const QString kReadOnly = SystemErrorText(EROFS);

const DiskCase kDiskCases[] = {
    {"ReadOnly", [](TmpfsMount &disk, qint64) { return disk.makeReadOnly(); }, {}, &kReadOnly, true},
    {"Full", [](TmpfsMount &disk, qint64) { return disk.fillLeaving(kFreeOnFullDisk); }, {kFiller},
        &office::messages::DiskFull, false},
    {"RoomForHalfTheWork",
        [](TmpfsMount &disk, qint64 fileSize) { return disk.fillLeaving(static_cast<qint64>(fileSize * kRoomForOneAndAHalf)); },
        {kFiller}, &office::messages::DiskFull, false},
};

office::Presentation openDeck(office::OfficeApplicationServer &server)
{
    return server.application().get_Presentations().Open(soundDeck(kSlides), office::msoFalse, office::msoFalse, office::msoFalse);
}

// The sizes of what the tests save, saved where there is room.
qint64 savedDeckSize()
{
    static const qint64 size = [] {
        const QTemporaryDir folder;
        const QString saved = folder.filePath(QStringLiteral("saved.ppt"));
        office::OfficeApplicationServer server{suiteSession()};
        server.Connect();
        office::Presentation deck = openDeck(server);
        deck.SaveAs(saved, office::ppSaveAsDefault, office::msoFalse);
        deck.Close();
        return QFileInfo(saved).size();
    }();
    return size;
}

qint64 pictureDeckSize()
{
    static const qint64 size = [] {
        const QTemporaryDir folder;
        const QString saved = folder.filePath(QStringLiteral("pictures.ppt"));
        const JobOutcome outcome = convertLikeTheWindow(soundDeck(kSlides), saved);
        EXPECT_FALSE(outcome.error);
        return QFileInfo(saved).size();
    }();
    return size;
}

class FailingDiskTest : public ::testing::TestWithParam<DiskCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(outside_.isValid());
        disk_ = std::make_unique<TmpfsMount>(outside_.path(), kDiskSize);
        if (!disk_->error().isEmpty()) {
            VELLORAN_SKIP_OR_FAIL("cannot mount a small file system here (" << disk_->error().toStdString() << ")");
        }
        output_ = outside_.filePath(QStringLiteral("图片 deck.ppt"));
    }
    void TearDown() override { disk_.reset(); }

    void makeDiskFail(qint64 fileSize) { ASSERT_TRUE(GetParam().makeFail(*disk_, fileSize)); }

    void expectSaveFailureNamingTheOutput(const std::optional<QString> &message)
    {
        ASSERT_TRUE(message);
        const QString &saveFailed = office::messages::SaveFailed;
        const QString named = saveFailed.left(saveFailed.lastIndexOf(QStringLiteral("%s"))).replace(QStringLiteral("%s"), output_);
        EXPECT_TRUE(message->startsWith(named)) << message->toStdString();
        if (GetParam().reason) {
            EXPECT_EQ(*message, named + *GetParam().reason);
        }
        EXPECT_EQ(folderEntries(outside_.path()), GetParam().expectedEntries);
    }

    QTemporaryDir outside_; // the mount point; outlives the mount
    std::unique_ptr<TmpfsMount> disk_;
    QString output_;
};

TEST_P(FailingDiskTest, SaveAsFailsAndLeavesNoPartialFile)
{
    makeDiskFail(savedDeckSize());
    office::OfficeApplicationServer server{suiteSession()};
    server.Connect();
    office::Presentation deck = openDeck(server);
    std::optional<QString> message;
    try {
        deck.SaveAs(output_, office::ppSaveAsDefault, office::msoFalse);
    } catch (const AppError &error) {
        message = error.message();
    }
    deck.Close();
    expectSaveFailureNamingTheOutput(message);
}

TEST_P(FailingDiskTest, ConversionFailsAndLeavesNothing)
{
    const QString source = soundDeck(kSlides);
    makeDiskFail(pictureDeckSize());
    const JobOutcome outcome = convertLikeTheWindow(source, output_);
    expectSaveFailureNamingTheOutput(outcome.error);
    EXPECT_EQ(outcome.jobRan, !GetParam().refusedBeforeTheJob);
    expectNothingLeftBehind(output_);
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingDiskTest, ::testing::ValuesIn(kDiskCases),
    [](const ::testing::TestParamInfo<DiskCase> &info) { return std::string(info.param.label); });

// The office layer may save over a file; a save that fails keeps it whole.
TEST(FullDisk, FailedSaveKeepsTheFileItWouldHaveReplaced)
{
    QTemporaryDir outside;
    TmpfsMount disk(outside.path(), kDiskSize);
    if (!disk.error().isEmpty()) {
        VELLORAN_SKIP_OR_FAIL("cannot mount a small file system here (" << disk.error().toStdString() << ")");
    }
    const QString output = outside.filePath(QStringLiteral("kept.ppt"));
    writeFile(output, kKeptContent.toUtf8());
    ASSERT_TRUE(disk.fillLeaving(kFreeOnFullDisk));

    office::OfficeApplicationServer server{suiteSession()};
    server.Connect();
    office::Presentation deck = openDeck(server);
    EXPECT_THROW(deck.SaveAs(output, office::ppSaveAsDefault, office::msoFalse), AppError);
    deck.Close();
    EXPECT_EQ(readFile(output), kKeptContent.toUtf8());
    EXPECT_EQ(folderEntries(outside.path()), (QStringList{kFiller, QStringLiteral("kept.ppt")}));
}

} // namespace
} // namespace velloran::test
