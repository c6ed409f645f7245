// The office dies in the middle of a conversion. The job starts over once on
// a new office; when that one dies too, the job ends with a message naming
// what ended the office and leaves nothing behind, the front end is ready again, and the
// next conversion starts a new office.

#include "tests/robustness/RobustnessSupport.h"

#include "app/MainWindow.h"
#include "app/ResultLine.h"
#include "convert/PowerPointDriver.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeThread.h"
#include "platform/office/connection/OfficeStartFailure.h"
#include "settings/ControlState.h"
#include "tests/support/ModalCatcher.h"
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

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace velloran::test {
namespace {

constexpr int kSlides = 5;
// Long enough for an office's first start on a new profile.
constexpr int kOfficeStartMs = 60000;
const QString kStagingPrefix = QStringLiteral(".velloran-");
const QString kStartedOverNote = QStringLiteral("办公套件中途退出，已在新的办公套件上重新转换");

struct DeathCase {
    const char *label;
    const char *operation; // the office dies at this call ...
    int occurrence;        // ... the n-th of its kind in the job
    bool whileWriting;     // during the call, once it writes; else just before
    int signal;            // what ends it
};

void PrintTo(const DeathCase &death, std::ostream *out)
{
    *out << death.label;
}

const DeathCase kDeathCases[] = {
    {"BeforeTheThirdExport", "Slide.Export", 3, false, SIGKILL},
    {"BeforeTheSecondSlideIsBuilt", "Slides.Add", 2, false, SIGSEGV},
    {"WhileSavingThePictureDeck", "Presentation.SaveAs", 1, true, SIGKILL},
};

// How the message names the office's end: by its signal, and for SIGKILL,
// which the kernel's out-of-memory killer sends, as a lack of memory. A
// crash ends in the office's crash handler, which aborts.
QString namedEnd(const DeathCase &death)
{
    return office::detail::describeSignalEnd(death.signal == SIGSEGV ? SIGABRT : death.signal, office::kOfficeDataLimit);
}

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
        const std::optional<qint64> office = startOffice();
        ASSERT_TRUE(office);
        setHook([this](const char *operation) { beforeOfficeCall(operation); });
    }
    void TearDown() override
    {
        setHook({});
        watcher_.reset();
    }

    // The office the conversions run on: the jobs' own here.
    virtual std::optional<qint64> startOffice()
    {
        expectNoOfficeLeftBehind();
        return jobOfficeProcess();
    }
    virtual void setHook(std::function<void(const char *operation)> hook) { setJobOfficeHook(std::move(hook)); }
    virtual std::optional<qint64> officeProcess() { return jobOfficeProcess(); }
    virtual void expectOnlyItsOffice() { expectNoOfficeLeftBehind(); }

    // Each office the job runs on dies at the case's call, up to officesToKill_.
    void beforeOfficeCall(const char *operation)
    {
        const DeathCase &death = GetParam();
        if (QLatin1String(operation) != QLatin1String(death.operation))
            return;
        const std::optional<qint64> office = officeProcess();
        if (!office || std::find(killed_.begin(), killed_.end(), *office) != killed_.end()
            || static_cast<int>(killed_.size()) == officesToKill_)
            return;
        if (office != current_) {
            current_ = office;
            calls_ = 0;
        }
        if (++calls_ != death.occurrence)
            return;
        killed_.push_back(*office);
        if (!death.whileWriting) {
            ::kill(static_cast<pid_t>(*office), death.signal);
            ASSERT_TRUE(waitUntilProcessEnded(*office));
            return;
        }
        const QStringList staging = folderEntries(out_.path()).filter(kStagingPrefix);
        ASSERT_EQ(staging.size(), 1);
        // The office is held at its first open of the file it writes, and
        // dies there: the write can never win the race.
        watcher_ = std::make_unique<HeldOpens>([office = *office, signal = death.signal](qint64 opener, const QString &, HeldOpens &) {
            if (opener == office)
                ::kill(static_cast<pid_t>(office), signal);
        });
        ASSERT_TRUE(watcher_->mark(out_.filePath(staging.front()))) << std::strerror(errno);
    }

    // What a failed job must leave: the deck as it was and nothing beside it,
    // nothing in the output folder, and no office still running.
    void expectTheJobLeftNothing()
    {
        watcher_.reset();
        setHook({});
        expectNoFilesLeftBehind(output_);
        EXPECT_EQ(readFile(source_), readFile(soundDeck(kSlides)));
        EXPECT_EQ(folderEntries(in_.path()), QStringList{QFileInfo(source_).fileName()});
        EXPECT_EQ(folderEntries(out_.path()), QStringList{});
        EXPECT_EQ(static_cast<int>(killed_.size()), officesToKill_);
        for (const qint64 office : killed_)
            EXPECT_FALSE(processAlive(office));
    }

    // The next conversion runs in a new office.
    void expectTheNextConversionSucceeds(const std::function<void()> &convert)
    {
        convert();
        const std::optional<qint64> office = officeProcess();
        ASSERT_TRUE(office);
        EXPECT_EQ(std::find(killed_.begin(), killed_.end(), *office), killed_.end());
        EXPECT_EQ(slideCountOf(output_), kSlides);
        expectOnlyItsOffice();
        EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    }

    QTemporaryDir in_;
    QTemporaryDir out_;
    QString source_;
    QString output_;
    // The job's office dies on the job's first try and on the one after it.
    int officesToKill_ = 2;
    std::vector<qint64> killed_;
    std::optional<qint64> current_;
    int calls_ = 0;
    std::unique_ptr<HeldOpens> watcher_;
};

// One office lost: the job starts over on a new office and ends whole,
// saying so.
TEST_P(DeadOfficeTest, JobStartsOverOnANewOffice)
{
    officesToKill_ = 1;
    const JobOutcome outcome = convertLikeTheWindow(source_, output_);
    ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
    ASSERT_TRUE(outcome.officeLost);
    EXPECT_TRUE(outcome.officeLost->endsWith(namedEnd(GetParam()))) << outcome.officeLost->toStdString();
    watcher_.reset();
    EXPECT_EQ(slideCountOf(output_), kSlides);
    EXPECT_EQ(folderEntries(out_.path()), QStringList{QFileInfo(output_).fileName()});
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
    ASSERT_EQ(killed_.size(), 1U);
    EXPECT_FALSE(processAlive(killed_.front()));
}

TEST_P(DeadOfficeTest, JobEndsClearlyAndTheNextStartsANewOffice)
{
    const JobOutcome outcome = convertLikeTheWindow(source_, output_);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->endsWith(namedEnd(GetParam()))) << outcome.error->toStdString();
    EXPECT_TRUE(outcome.jobRan);
    expectTheJobLeftNothing();

    expectTheNextConversionSucceeds([&] {
        const JobOutcome next = convertLikeTheWindow(source_, output_);
        EXPECT_FALSE(next.error) << next.error->toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Moments, DeadOfficeTest, ::testing::ValuesIn(kDeathCases),
    [](const ::testing::TestParamInfo<DeathCase> &info) { return std::string(info.param.label); });

// The same through the main window, on the office of its own that it
// starts: the error box, and the window ready for the next conversion.
class DeadOfficeInTheWindowTest : public DeadOfficeTest {
protected:
    void TearDown() override
    {
        DeadOfficeTest::TearDown();
        window_.reset();
        EXPECT_TRUE(officesOnPipe(settings_.pipeName).empty());
        QFile::remove(SettingsFileName());
    }

    std::optional<qint64> startOffice() override
    {
        window_ = std::make_unique<TFrmwordtopdf>(nullptr, settings_);
        window_->connectOfficeEarly();
        const office::SessionStatus &session = window_->officeThread().status();
        const bool answered
            = QTest::qWaitFor([&] { return session.startedProcessId() && !session.connectionPending(); }, kOfficeStartMs);
        return answered ? session.startedProcessId() : std::nullopt;
    }
    // Posted ahead of the conversion, to the thread that runs it.
    void setHook(std::function<void(const char *operation)> hook) override
    {
        window_->officeThread().post([hook = std::move(hook)](office::OfficeSession &session) { session.setBeforeCallHook(hook); });
    }
    std::optional<qint64> officeProcess() override { return window_->officeThread().status().startedProcessId(); }
    void expectOnlyItsOffice() override { EXPECT_EQ(officesOnPipe(settings_.pipeName), std::vector<qint64>{*officeProcess()}); }

    const office::OfficeSettings settings_ = office::separateOfficeSettings(jobOfficeSettings(), 1);
    std::unique_ptr<TFrmwordtopdf> window_;
};

TEST_P(DeadOfficeInTheWindowTest, ErrorBoxAndTheConvertButtonIsBack)
{
    TFrmwordtopdf &window = *window_;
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
        EXPECT_TRUE(box.text.contains(namedEnd(GetParam()))) << box.text.toStdString();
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

// One office lost: no box, and the result line says that the job started
// over on a new office.
TEST_P(DeadOfficeInTheWindowTest, OneLostOfficeIsNamedInTheResultLine)
{
    officesToKill_ = 1;
    TFrmwordtopdf &window = *window_;
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"))->setText(source_);
    window.findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output_);
    {
        const MessageBoxCatcher boxes;
        ASSERT_TRUE(convertInWindow(window));
        EXPECT_TRUE(boxes.boxes().empty());
    }
    const auto *line = window.findChild<ResultLine *>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->report().notes.contains(kStartedOverNote)) << line->report().notes.toStdString();
    EXPECT_EQ(slideCountOf(output_), kSlides);
    ASSERT_EQ(killed_.size(), 1U);
    EXPECT_FALSE(processAlive(killed_.front()));
}

INSTANTIATE_TEST_SUITE_P(Building, DeadOfficeInTheWindowTest, ::testing::Values(kDeathCases[1]),
    [](const ::testing::TestParamInfo<DeathCase> &info) { return std::string(info.param.label); });

} // namespace
} // namespace velloran::test
