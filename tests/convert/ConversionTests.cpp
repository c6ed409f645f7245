// Whole conversions through the real office: the slide limit, stops in
// either phase, bad decks, and what a job leaves behind.

#include "convert/ConversionJob.h"
#include "convert/PowerPointDriver.h"
#include "convert/Progress.h"
#include "platform/core/AppError.h"
#include "platform/office/OfficeServer.h"
#include "tests/support/TestDecks.h"
#include "util/FileLocations.h"
#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace velloran;

namespace {

// Records what the job shows, and confirms a stop when asked to.
struct ProgressLog {
    std::vector<int> percents;
    int stopAtStep = 0; // a stop confirmed during this step; 0 for none
    int closed = 0;
};

ProgressLog *activeLog = nullptr;

class RecordingDisplay : public ProgressDisplay {
public:
    void SetCaption(const QString &) override {}
    bool IsShowing() const override { return showing_; }
    void Show() override { showing_ = true; }
    void BringToFront() override {}
    void SetPercent(int, int percent) override
    {
        activeLog->percents.push_back(percent);
        if (static_cast<int>(activeLog->percents.size()) == activeLog->stopAtStep)
            RequestStop();
    }
    ~RecordingDisplay() override { ++activeLog->closed; }

private:
    bool showing_ = false;
};

class ConversionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        decks_ = new QTemporaryDir;
        twelve_ = test::makeDeck(decks_->path(), QStringLiteral("十二 slides.ppt"), 12);
        five_ = test::makeDeck(decks_->path(), QStringLiteral("five.pptx"), 5);
    }
    static void TearDownTestSuite() { delete decks_; }

    void SetUp() override
    {
        activeLog = &log_;
        SetProgressDisplayFactory([](int, bool) { return std::make_unique<RecordingDisplay>(); });
        output_ = out_.filePath(QStringLiteral("pictures.ppt"));
    }
    void TearDown() override
    {
        SetProgressDisplayFactory({});
        activeLog = nullptr;
    }

    ConversionResult convert(const QString &source)
    {
        const WorkFolderLock lock;
        return RunConversion(lock, source, output_, [this](bool enabled) { buttonStates_.push_back(enabled); });
    }

    void expectNothingLeftBehind()
    {
        EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
        EXPECT_EQ(ProgressWindow(), nullptr);
        EXPECT_EQ(buttonStates_, (std::vector<bool>{false, true}));
    }

    static inline QTemporaryDir *decks_ = nullptr;
    static inline QString twelve_;
    static inline QString five_;
    QTemporaryDir out_;
    QString output_;
    ProgressLog log_;
    std::vector<bool> buttonStates_;
};

TEST_F(ConversionTest, TakesTheFirstTenSlides)
{
    const ConversionResult result = convert(twelve_);
    EXPECT_EQ(result.sourceSlides, 12);
    EXPECT_EQ(result.savedSlides, 10);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(test::slideCountOf(output_), 10);
    ASSERT_EQ(log_.percents.size(), 20u); // ten exported, ten built
    EXPECT_EQ(log_.percents.front(), 5);
    EXPECT_EQ(log_.percents.back(), 100);
    expectNothingLeftBehind();
}

TEST_F(ConversionTest, StopWhileBuildingKeepsTheSlidesMadeSoFar)
{
    // A stop confirmed during the last export step counts as one made while
    // exporting, so the earliest stop while building keeps two slides.
    for (const int k : {2, 4}) {
        SCOPED_TRACE(k);
        log_ = {};
        buttonStates_.clear();
        QFile::remove(output_);
        // Five slides export in steps 1 to 5; a stop confirmed during step
        // 5 + k - 1 is reported by step 5 + k, after slide k was built.
        log_.stopAtStep = 5 + k - 1;
        const ConversionResult result = convert(five_);
        EXPECT_EQ(result.sourceSlides, 5);
        EXPECT_EQ(result.savedSlides, k);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(test::slideCountOf(output_), k);
        expectNothingLeftBehind();
    }
}

TEST_F(ConversionTest, StopWhileExportingSavesNothing)
{
    log_.stopAtStep = 2;
    const ConversionResult result = convert(five_);
    EXPECT_EQ(result.savedSlides, 0);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(QFileInfo::exists(output_));
    EXPECT_EQ(log_.percents.size(), 2u);
    expectNothingLeftBehind();
}

TEST_F(ConversionTest, BadDecksFailNamingTheFileAndLeaveNothing)
{
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty.ppt", QByteArray()},
        {"text.ppt", QByteArray("This is a letter, not a presentation.\n").repeated(50)},
        {"noise.ppt", QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(4096, '\x5a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        buttonStates_.clear();
        const QString deck = out_.filePath(QString::fromUtf8(c.name));
        QFile file(deck);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        try {
            convert(deck);
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(deck)) << error.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(output_));
        expectNothingLeftBehind();
    }
    // The office is still good for the next job.
    buttonStates_.clear();
    convert(five_);
    EXPECT_EQ(test::slideCountOf(output_), 5);
}

TEST_F(ConversionTest, ImagesOfAnEarlierJobNeverReachTheNextDeck)
{
    QDir().mkpath(WorkFolder());
    for (int n = 1; n <= 9; ++n) {
        QFile stale(SlideImageName(n));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    convert(five_);
    EXPECT_EQ(test::slideCountOf(output_), 5);
    expectNothingLeftBehind();
}

TEST_F(ConversionTest, SecondJobOnTheWorkFolderIsRefused)
{
    QLockFile held(AppFileLocations().workBase + QStringLiteral("img.lock"));
    ASSERT_TRUE(held.tryLock());
    try {
        convert(five_);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("另一个转换正在使用工作文件夹") + WorkFolder()))
            << error.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(output_));
    // Refused before the job began: the convert control never changed.
    EXPECT_TRUE(buttonStates_.empty());
}

TEST_F(ConversionTest, PictureSlidesCarryNothingButTheirBackground)
{
    convert(five_);
    office::OfficeApplicationServer server;
    server.Connect();
    office::Presentation deck = server.application().get_Presentations().Open(
        output_, office::msoFalse, office::msoFalse, office::msoFalse);
    office::Slides slides = deck.get_Slides();
    ASSERT_EQ(slides.get_Count(), 5);
    for (int i = 1; i <= 5; ++i) {
        office::Slide slide = slides.Item(i);
        EXPECT_EQ(slide.get_Shapes().get_Count(), 0) << "slide " << i;
        EXPECT_EQ(slide.get_FollowMasterBackground(), office::msoFalse) << "slide " << i;
    }
    deck.Close();
}

} // namespace
