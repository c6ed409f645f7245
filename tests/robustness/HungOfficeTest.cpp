// The office stops answering in the middle of a conversion. Once the call's
// limit has passed, the job ends with a message that names what it was doing,
// leaves nothing behind, and the next conversion starts a new office.

#include "tests/robustness/RobustnessSupport.h"

#include "convert/PowerPointDriver.h"
#include "platform/core/AppError.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "tests/support/TestDecks.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <ostream>

namespace velloran::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSlides = 4;
constexpr auto kLimit = 3s;
constexpr char kLimitSeconds[] = "3";

struct HangCase {
    const char *label;
    const char *operation; // the office is stopped just before this call ...
    int occurrence;        // ... the n-th of its kind in the job
    bool namesOutput;      // the message names the output deck, else a slide picture
};

void PrintTo(const HangCase &hang, std::ostream *out)
{
    *out << hang.label;
}

class HungOfficeJobTest : public ::testing::TestWithParam<HangCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(in_.isValid() && out_.isValid());
        source_ = copyDeck(kSlides, in_.filePath(QStringLiteral("deck.ppt")));
        output_ = out_.filePath(QStringLiteral("pictures.ppt"));
        expectNoOfficeLeftBehind();
        stopped_ = *jobOfficeProcess();
        saved_ = jobOfficeSettings();
        office::OfficeSettings settings = saved_;
        settings.callLimits = {kLimit, kLimit, kLimit};
        setJobOfficeSettings(settings);
        setJobOfficeHook([this](const char *operation) {
            if (QLatin1String(operation) == QLatin1String(GetParam().operation) && ++calls_ == GetParam().occurrence)
                ::kill(static_cast<pid_t>(stopped_), SIGSTOP);
        });
    }
    void TearDown() override
    {
        setJobOfficeHook({});
        setJobOfficeSettings(saved_);
    }

    QTemporaryDir in_;
    QTemporaryDir out_;
    QString source_;
    QString output_;
    qint64 stopped_ = 0;
    int calls_ = 0;
    office::OfficeSettings saved_;
};

TEST_P(HungOfficeJobTest, JobEndsWithinTheLimitAndTheNextStartsANewOffice)
{
    QElapsedTimer clock;
    clock.start();
    const JobOutcome outcome = convertLikeTheWindow(source_, output_);
    // For the record of how long a hung office holds a job, not a check.
    std::cout << "job ended " << clock.elapsed() << " ms after it began, with a limit of " << kLimitSeconds << " s\n";
    setJobOfficeHook({});

    ASSERT_TRUE(outcome.error);
    const QString hung = formatMessage(office::messages::OfficeHungEnded, {QString::fromLatin1(kLimitSeconds)});
    EXPECT_TRUE(outcome.error->contains(hung)) << outcome.error->toStdString();
    const QString named = GetParam().namesOutput ? output_ : QFileInfo(SlideImageName(WorkFolder(), GetParam().occurrence)).fileName();
    EXPECT_TRUE(outcome.error->contains(named)) << outcome.error->toStdString();
    EXPECT_TRUE(outcome.jobRan);
    expectNoFilesLeftBehind(output_);
    EXPECT_EQ(folderEntries(out_.path()), QStringList{});
    EXPECT_TRUE(waitUntilProcessEnded(stopped_));

    const JobOutcome next = convertLikeTheWindow(source_, output_);
    EXPECT_FALSE(next.error) << next.error->toStdString();
    const std::optional<qint64> office = jobOfficeProcess();
    ASSERT_TRUE(office);
    EXPECT_NE(*office, stopped_);
    EXPECT_EQ(slideCountOf(output_), kSlides);
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    expectNoOfficeLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(Moments, HungOfficeJobTest,
    ::testing::Values(HangCase{"DuringTheExport", "Slide.Export", 2, false},
                      HangCase{"DuringTheSave", "Presentation.SaveAs", 1, true}),
    [](const ::testing::TestParamInfo<HangCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran::test
