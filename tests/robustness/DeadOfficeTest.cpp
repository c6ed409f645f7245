// The office dies in the middle of a conversion. The job ends with a clear
// message and leaves nothing behind, the front end is ready again, and the
// next conversion starts a new office.

#include "tests/robustness/RobustnessSupport.h"

#include "app/MainWindow.h"
#include "convert/PowerPointDriver.h"
#include "platform/office/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "settings/ControlState.h"
#include "tests/shell/ModalCatcher.h"
#include "tests/support/HeldOpens.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"
#include "tests/support/WindowConversion.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

namespace velloran::test {
namespace {

constexpr int kSlides = 5;
const QString kStagingPrefix = QStringLiteral(".velloran-");

struct DeathCase {
    const char *label;
    const char *operation; // the office dies at this call ...
    int occurrence;        // ... the n-th of its kind in the job
    bool whileWriting;     // during the call, once it writes; else just before
};

void PrintTo(const DeathCase &death, std::ostream *out)
{
    *out << death.label;
}

const DeathCase kDeathCases[] = {
    {"BeforeTheThirdExport", "Slide.Export", 3, false},
    {"BeforeTheSecondSlideIsBuilt", "Slides.Add", 2, false},
    {"WhileSavingThePictureDeck", "Presentation.SaveAs", 1, true},
};

class DeadOfficeTest : public ::testing::TestWithParam<DeathCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(in_.isValid() && out_.isValid());
        if (GetParam().whileWriting && !HeldOpens::possible()) {
            VELLORAN_SKIP_OR_FAIL("cannot hold the office's writes here (fanotify: " << std::strerror(errno) << ")");
        }
        source_ = copyDeck(kSlides, in_.filePath(QStringLiteral("季度 deck.ppt")));
        output_ = out_.filePath(QStringLiteral("pictures.ppt"));
        // The office is up before the job, so that the hook knows whom to kill.
        expectNoOfficeLeftBehind();
        killed_ = *office::startedOfficeProcessId();
        office::setBeforeOfficeCallHook([this](const char *operation) { beforeOfficeCall(operation); });
    }
    void TearDown() override
    {
        office::setBeforeOfficeCallHook({});
        watcher_.reset();
    }

    void beforeOfficeCall(const char *operation)
    {
        const DeathCase &death = GetParam();
        if (QLatin1String(operation) != QLatin1String(death.operation) || ++calls_ != death.occurrence)
            return;
        if (!death.whileWriting) {
            killOffice();
            return;
        }
        const QStringList staging = folderEntries(out_.path()).filter(kStagingPrefix);
        ASSERT_EQ(staging.size(), 1);
        // The office is held at its first open of the file it writes, and
        // dies there: the write can never win the race.
        watcher_ = std::make_unique<HeldOpens>([office = killed_](qint64 opener, const QString &, HeldOpens &) {
            if (opener == office)
                ::kill(static_cast<pid_t>(office), SIGKILL);
        });
        ASSERT_TRUE(watcher_->mark(out_.filePath(staging.front()))) << std::strerror(errno);
    }

    // What a failed job must leave: the deck as it was and nothing beside it,
    // nothing in the output folder, and no office still running.
    void expectTheJobLeftNothing()
    {
        watcher_.reset();
        office::setBeforeOfficeCallHook({});
        expectNoFilesLeftBehind(output_);
        EXPECT_EQ(readFile(source_), readFile(soundDeck(kSlides)));
        EXPECT_EQ(folderEntries(in_.path()), QStringList{QFileInfo(source_).fileName()});
        EXPECT_EQ(folderEntries(out_.path()), QStringList{});
        EXPECT_FALSE(processAlive(killed_));
    }

    // The next conversion runs in a new office.
    void expectTheNextConversionSucceeds(const std::function<void()> &convert)
    {
        convert();
        const std::optional<qint64> office = office::startedOfficeProcessId();
        ASSERT_TRUE(office);
        EXPECT_NE(*office, killed_);
        EXPECT_EQ(slideCountOf(output_), kSlides);
        expectNoOfficeLeftBehind();
        EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    }

    QTemporaryDir in_;
    QTemporaryDir out_;
    QString source_;
    QString output_;
    qint64 killed_ = 0;
    int calls_ = 0;
    std::unique_ptr<HeldOpens> watcher_;
};

TEST_P(DeadOfficeTest, JobEndsClearlyAndTheNextStartsANewOffice)
{
    const JobOutcome outcome = convertLikeTheWindow(source_, output_);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->contains(office::messages::OfficeGone)) << outcome.error->toStdString();
    EXPECT_TRUE(outcome.jobRan);
    expectTheJobLeftNothing();

    expectTheNextConversionSucceeds([&] {
        const JobOutcome next = convertLikeTheWindow(source_, output_);
        EXPECT_FALSE(next.error) << next.error->toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Moments, DeadOfficeTest, ::testing::ValuesIn(kDeathCases),
    [](const ::testing::TestParamInfo<DeathCase> &info) { return std::string(info.param.label); });

// The same through the main window: the error box, and the window ready for
// the next conversion.
class DeadOfficeInTheWindowTest : public DeadOfficeTest {
protected:
    void TearDown() override
    {
        DeadOfficeTest::TearDown();
        QFile::remove(SettingsFileName());
    }
};

TEST_P(DeadOfficeInTheWindowTest, ErrorBoxAndTheConvertButtonIsBack)
{
    TFrmwordtopdf window;
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->setText(source_);
    window.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output_);
    auto *convert = window.findChild<QPushButton *>(QStringLiteral("btnexp"));
    {
        const MessageBoxCatcher boxes;
        ASSERT_TRUE(convertInWindow(window));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        const CapturedBox &box = boxes.boxes().front();
        EXPECT_EQ(box.caption, QStringLiteral("Velloran"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.contains(office::messages::OfficeGone)) << box.text.toStdString();
    }
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_TRUE(window.isVisible());
    expectTheJobLeftNothing();

    expectTheNextConversionSucceeds([&] {
        const MessageBoxCatcher boxes;
        ASSERT_TRUE(convertInWindow(window));
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_TRUE(convert->isEnabled());
    });
}

INSTANTIATE_TEST_SUITE_P(Building, DeadOfficeInTheWindowTest, ::testing::Values(kDeathCases[1]),
    [](const ::testing::TestParamInfo<DeathCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran::test
