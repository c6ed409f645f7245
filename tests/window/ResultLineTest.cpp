// After a conversion the window says in its result line what was written,
// where, and what the user should know; the progress window is there from
// the moment 转换 is accepted, and its 取消 works before the deck is open.

#include "tests/support/EventWait.h"
#include "tests/support/ModalCatcher.h"
#include "tests/support/TestDecks.h"
#include "tests/support/WindowConversion.h"

#include "app/MainWindow.h"
#include "app/ResultLine.h"
#include "convert/Progress.h"
#include "settings/ControlState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace velloran {
namespace {

using test::kEventWaitMs;
const QString kMissingFamily = QStringLiteral("No Such Font 123");

class ResultLineTest : public testing::Test {
protected:
    void SetUp() override { QFile::remove(SettingsFileName()); }
    void TearDown() override { QFile::remove(SettingsFileName()); }

    QString path(const QString &name) const { return QDir(folder_.path()).filePath(name); }

    // A window with the deck and the output named, as the user types them.
    std::unique_ptr<TFrmwordtopdf> openWindow(const QString &deck) const
    {
        auto window = std::make_unique<TFrmwordtopdf>();
        window->show();
        sourceBox(*window)->setText(deck);
        window->findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output());
        return window;
    }

    static QLineEdit *sourceBox(const TFrmwordtopdf &window)
    {
        return window.findChild<QLineEdit *>(QStringLiteral("edtdocFilename"));
    }

    static ResultLine *resultLine(const TFrmwordtopdf &window) { return window.findChild<ResultLine *>(); }

    QString output() const { return path(QStringLiteral("pictures.ppt")); }

    QTemporaryDir folder_;
};

// Enter in the source box starts the conversion, as 转换 would.
bool convertByEnter(TFrmwordtopdf &window, QLineEdit *box)
{
    QSignalSpy ended(&window, &TFrmwordtopdf::conversionEnded);
    QTest::keyClick(box, Qt::Key_Return);
    return !ended.isEmpty() || ended.wait(test::kConversionWaitMs);
}

TEST_F(ResultLineTest, SaysWhatWasWrittenWhereAndWhatWasLeftOutKeptOrMissing)
{
    const auto textDeck = [this] {
        const test::TextBox box{kMissingFamily, QStringLiteral("Velloran 字体"), 24, 1000, 1000, 20000, 3000};
        return test::makeTextDeck(folder_.path(), QStringLiteral("fonts.pptx"), {box});
    };
    const struct {
        const char *label;
        std::function<QString()> deck;
        bool stopWhileBuilding;
        int slides; // in the output
        QString summary;
        QString notes;
    } cases[] = {
        {"fifteen slides", [this] { return test::makeDeck(folder_.path(), QStringLiteral("fifteen.ppt"), 15); }, false,
         10, QStringLiteral("已转换 10/15 张幻灯片 →"), QStringLiteral("只转换了前 10 张，其余 5 张未转换")},
        {"stopped while building", [this] { return test::makeDeck(folder_.path(), QStringLiteral("four.ppt"), 4); },
         true, 1, QStringLiteral("已转换 1/4 张幻灯片 →"), QStringLiteral("已终止，保留已转换的 1 张幻灯片")},
        {"a family missing", textDeck, false, 1, QStringLiteral("已转换 1/1 张幻灯片 →"),
         QStringLiteral("字体 \"%1\" 未安装，文字的换行可能与原稿不同").arg(kMissingFamily)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(output());
        const std::unique_ptr<TFrmwordtopdf> window = openWindow(c.deck());
        bool stopAsked = false;
        // On the job's thread, as the first picture slide is being made: a
        // stop as the user's confirmed one.
        window->progress().SetJobPhaseObserver([&](JobPhase phase) {
            if (c.stopWhileBuilding && phase == JobPhase::Build && !std::exchange(stopAsked, true))
                window->progress().RequestStop();
        });
        const test::MessageBoxCatcher boxes;
        ASSERT_TRUE(convertByEnter(*window, sourceBox(*window)));
        window->progress().SetJobPhaseObserver({});

        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
        const ResultLine *line = resultLine(*window);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->report().summary, c.summary);
        EXPECT_EQ(line->report().output, output());
        EXPECT_EQ(line->report().notes, c.notes);
        EXPECT_EQ(line->toolTip(), line->report().text());
        EXPECT_TRUE(line->text().contains(QStringLiteral("href"))) << "links open the output and its folder";
        EXPECT_EQ(test::slideCountOf(output()), c.slides);
    }
}

// Holds the job just before the office opens the deck, until released.
class HeldBeforeOpening {
public:
    explicit HeldBeforeOpening(JobProgress &progress) : progress_(progress)
    {
        progress_.SetJobPhaseObserver([this](JobPhase phase) {
            if (phase != JobPhase::Open)
                return;
            std::unique_lock lock(mutex_);
            held_ = true;
            released_.wait(lock, [this] { return release_; });
        });
    }
    ~HeldBeforeOpening()
    {
        release();
        progress_.SetJobPhaseObserver({});
    }
    HeldBeforeOpening(const HeldBeforeOpening &) = delete;
    HeldBeforeOpening &operator=(const HeldBeforeOpening &) = delete;

    bool held() const
    {
        const std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

private:
    JobProgress &progress_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool release_ = false;
};

// The progress window shows as 转换 is accepted, busy and naming the deck,
// before the office has the deck open; a stop confirmed then ends the job at
// its next step, and nothing is written.
TEST_F(ResultLineTest, TheProgressWindowShowsFromTheAcceptedConvertAndItsCancelWorks)
{
    const QString deck = test::makeDeck(folder_.path(), QStringLiteral("held deck.ppt"), 4);
    QFile::remove(output());
    const std::unique_ptr<TFrmwordtopdf> window = openWindow(deck);
    HeldBeforeOpening hold(window->progress());
    QSignalSpy ended(window.get(), &TFrmwordtopdf::conversionEnded);
    QTest::mouseClick(test::convertButton(*window), Qt::LeftButton);

    QWidget *progressWindow = window->progress().ProgressWindow();
    ASSERT_NE(progressWindow, nullptr);
    EXPECT_TRUE(progressWindow->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&hold] { return hold.held(); }, kEventWaitMs));
    EXPECT_EQ(window->progress().ProgressWindow(), progressWindow);
    const auto *bar = progressWindow->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 0) << "busy, without a percentage";
    const auto *name = progressWindow->findChild<QLabel *>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("held deck.ppt"));

    {
        const test::MessageBoxCatcher answer(QMessageBox::Ok);
        QTest::mouseClick(progressWindow->findChild<QPushButton *>(), Qt::LeftButton);
        ASSERT_EQ(answer.boxes().size(), 1u);
        EXPECT_EQ(answer.boxes().front().text, QStringLiteral("你确定终止吗"));
        EXPECT_EQ(answer.boxes().front().owner, progressWindow);
    }
    hold.release();
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(test::kConversionWaitMs));

    EXPECT_EQ(window->progress().ProgressWindow(), nullptr);
    EXPECT_EQ(resultLine(*window)->report().summary, QStringLiteral("已终止，未写出文件"));
    EXPECT_TRUE(resultLine(*window)->report().output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(output()));
}

// The convert button goes off while its job runs, and Qt hands its focus to
// the next button; it comes back, so that Enter converts again rather than
// opening the help.
TEST_F(ResultLineTest, TheConvertButtonHasTheFocusBackWhenItsConversionEnds)
{
    const std::unique_ptr<TFrmwordtopdf> window = openWindow(test::makeDeck(folder_.path(), QStringLiteral("two.ppt"), 2));
    QFile::remove(output());
    QPushButton *convert = test::convertButton(*window);
    convert->setFocus();
    ASSERT_EQ(window->focusWidget(), convert);
    QSignalSpy ended(window.get(), &TFrmwordtopdf::conversionEnded);
    QTest::keyClick(convert, Qt::Key_Space);
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_NE(window->focusWidget(), convert);
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(test::kConversionWaitMs));

    EXPECT_EQ(resultLine(*window)->report().summary, QStringLiteral("已转换 2/2 张幻灯片 →"));
    EXPECT_EQ(window->focusWidget(), convert);
}

// A name with a new line or a tab in it is shown escaped, on the line and in
// its tooltip; the link still opens the file of that name.
TEST_F(ResultLineTest, ControlCharactersInTheOutputNameAreShownEscaped)
{
    const QString deck = test::makeDeck(folder_.path(), QStringLiteral("deck.ppt"), 1);
    const QString output = path(QStringLiteral("pictures\n\tcopy.ppt"));
    const std::unique_ptr<TFrmwordtopdf> window = openWindow(deck);
    window->findChild<QLineEdit *>(QStringLiteral("edtpdffileName"))->setText(output);
    const test::MessageBoxCatcher boxes;
    ASSERT_TRUE(convertByEnter(*window, sourceBox(*window)));

    EXPECT_TRUE(boxes.boxes().empty());
    const ResultLine *line = resultLine(*window);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->report().output, output);
    const QString shown = path(QStringLiteral("pictures\\n\\tcopy.ppt"));
    EXPECT_EQ(line->toolTip(), QStringLiteral("已转换 1/1 张幻灯片 → ") + shown);
    EXPECT_FALSE(line->text().contains(QLatin1Char('\n')));
    EXPECT_FALSE(line->text().contains(QLatin1Char('\t')));
    EXPECT_EQ(test::slideCountOf(output), 1);
}

} // namespace
} // namespace velloran
