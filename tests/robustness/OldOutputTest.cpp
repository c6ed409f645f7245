// The user agreed to replace an existing output; the job then fails or is
// stopped before its deck is whole. The old file is still there, byte for
// byte; only a finished job replaces it.

#include "tests/robustness/RobustnessSupport.h"

#include "convert/Progress.h"

#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "platform/office/OfficeConnection.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace velloran::test {
namespace {

constexpr int kSlides = 5;
constexpr qint64 kDiskSize = 8 * 1024 * 1024;
// Room left beside the old deck and the filler, 16384 bytes. The FullOutputDisk case counts on a
// finished deck needing more.
constexpr qint64 kFreeOnFullDisk = 16 * 1024;
const QByteArray kOldDeck = "the deck the user had before";

struct FailureCase {
    const char *label;
    // The operation before which something goes wrong, the n-th of its kind
    // and every n-th after it: a job that starts over on a new office meets
    // it again there.
    const char *operation;
    // Must not be 0 when operation is set, since the hook takes its count of calls modulo this
    // number.
    int occurrence;
    std::function<void()> happen;
    bool encryptedSource;
    bool fullDisk;
    bool endsInError; // a stop ends the job without one
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const FailureCase &failure, std::ostream *out)
{
    *out << failure.label;
}

const FailureCase kFailureCases[] = {
    {"EncryptedSource", nullptr, 0, {}, true, false, true},
    {"OfficeKilledWhileExporting", "Slide.Export", 2, [] { killOffice(); }, false, false, true},
    {"StoppedWhileExporting", "Slide.Export", 2, [] { windowProgress().RequestStop(); }, false, false, false},
    {"FullOutputDisk", nullptr, 0, {}, false, true, true},
};

class OldOutputTest : public ::testing::TestWithParam<FailureCase> {
protected:
    // The order matters. The small disk is mounted before the old deck is written, because a mount
    // hides what the folder held, and filled only afterwards, so that the old deck still fits.
    void SetUp() override
    {
        ASSERT_TRUE(in_.isValid() && outside_.isValid());
        const FailureCase &failure = GetParam();
        if (failure.fullDisk) {
            disk_ = std::make_unique<TmpfsMount>(outside_.path(), kDiskSize);
            if (!disk_->error().isEmpty()) {
                VELLORAN_SKIP_OR_FAIL("cannot mount a small file system here (" << disk_->error().toStdString() << ")");
            }
        }
        source_ = in_.filePath(QStringLiteral("deck.ppt"));
        if (failure.encryptedSource)
            writePasswordDeck(source_);
        else
            copyDeck(kSlides, source_);
        output_ = outside_.filePath(QStringLiteral("pictures.ppt"));
        writeFile(output_, kOldDeck);
        if (failure.fullDisk) {
            ASSERT_TRUE(disk_->fillLeaving(kFreeOnFullDisk));
        }
        if (failure.operation) {
            // The hook keeps a pointer to this fixture, so it has to be removed before the fixture
            // goes.
            setJobOfficeHook([this](const char *operation) {
                // Only calls of the named operation are counted, as && stops at any other name.
                // With an occurrence of 2, call 1 gives 1 % 2 = 1 and passes; call 2 gives 0 and
                // strikes.
                if (QLatin1String(operation) == QLatin1String(GetParam().operation) && ++calls_ % GetParam().occurrence == 0)
                    GetParam().happen();
            });
        }
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the hook is cleared on
        // that path too.
        setJobOfficeHook({});
        // Unmounts before outside_ deletes its folder, which cannot be removed while a file system
        // is mounted on it.
        disk_.reset();
    }

    QTemporaryDir in_;
    QTemporaryDir outside_;
    std::unique_ptr<TmpfsMount> disk_;
    QString source_;
    QString output_;
    int calls_ = 0;
};

TEST_P(OldOutputTest, SurvivesAJobThatEndsBeforeItsDeckIsWhole)
{
    const JobOutcome outcome = convertLikeTheWindow(source_, output_, ExistingOutput::Replace);
    setJobOfficeHook({});
    EXPECT_EQ(outcome.error.has_value(), GetParam().endsInError);
    EXPECT_EQ(readFile(output_), kOldDeck);
    QStringList expected{QStringLiteral("pictures.ppt")};
    // Entries come back sorted by name, so filler stands before pictures.ppt. The exact comparison
    // also catches a partial deck left beside the old one.
    if (GetParam().fullDisk)
        expected.prepend(QStringLiteral("filler"));
    EXPECT_EQ(folderEntries(outside_.path()), expected);
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
}

// GoogleTest builds the test names from the labels, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Failures, OldOutputTest, ::testing::ValuesIn(kFailureCases),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.label); });

TEST(OldOutput, IsReplacedByAFinishedDeck)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("pictures.ppt"));
    writeFile(output, kOldDeck);
    const JobOutcome outcome = convertLikeTheWindow(soundDeck(kSlides), output, ExistingOutput::Replace);
    // The message is read only when the check fails, and then the optional holds one.
    EXPECT_FALSE(outcome.error) << outcome.error->toStdString();
    EXPECT_EQ(slideCountOf(output), kSlides);
    EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("pictures.ppt")});
}

} // namespace
} // namespace velloran::test
