// Decks as people bring them: locked, damaged, not decks at all, huge, and
// under awkward names. Through the job as the main window runs it, and through
// velloran-convert. Each converts, or fails with a message naming the file;
// either way nothing is left behind and the deck is as it was.

#include "tests/robustness/RobustnessSupport.h"
#include "tests/support/ProgramHome.h"

#include "convert/PowerPointDriver.h"
#include "platform/office/calls/OfficeMessages.h"
#include "platform/office/OfficeConnection.h"
#include "tests/support/TestDecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unistd.h>

namespace velloran::test {
namespace {

constexpr int kSlides = 3;
constexpr int kHugeDeckSlides = 200;
// Bytes of a file name, and of a path, that the system still accepts.
constexpr int kNameMax = NAME_MAX;
constexpr int kPathMax = PATH_MAX - 1;
constexpr qsizetype kFlippedBytes = 4096;
const QString kCli = QStringLiteral(VELLORAN_CONVERT_PROGRAM);
constexpr int kCliWaitMs = 600000;

// A name of exactly the given number of UTF-8 bytes: Chinese characters, then
// ASCII letters to make up the rest, then the extension.
QString nameOfBytes(int bytes, const QString &extension = QStringLiteral(".ppt"))
{
    const QString character = QStringLiteral("演");
    const int characterBytes = static_cast<int>(character.toUtf8().size());
    const int room = bytes - static_cast<int>(extension.toUtf8().size());
    return character.repeated(room / characterBytes) + QString(room % characterBytes, QLatin1Char('x')) + extension;
}

// A folder chain under base whose paths leave room for a file name of
// nameBytes, the whole path just inside the system's limit.
QString deepFolder(const QString &base, int nameBytes)
{
    QString folder = base;
    const int levelBytes = kNameMax - 1;
    while (QFile::encodeName(folder).size() + 1 + levelBytes + 1 + nameBytes <= kPathMax)
        folder += QLatin1Char('/') + nameOfBytes(levelBytes, QString());
    const int lastLevel = kPathMax - static_cast<int>(QFile::encodeName(folder).size()) - 1 - 1 - nameBytes;
    if (lastLevel > 0)
        folder += QLatin1Char('/') + nameOfBytes(lastLevel, QString());
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make the deep folder");
    return folder;
}

QByteArray cutInHalf(const QByteArray &deck)
{
    return deck.left(deck.size() / 2);
}

QByteArray flippedInTheMiddle(QByteArray deck)
{
    const qsizetype from = std::max<qsizetype>(0, deck.size() / 2 - kFlippedBytes / 2);
    for (qsizetype i = from; i < std::min(deck.size(), from + kFlippedBytes); ++i)
        deck[i] = static_cast<char>(~deck[i]);
    return deck;
}

// A deck that cannot be converted, made in the folder under the given name.
struct BadDeck {
    const char *label;
    const char *fileName;
    std::function<void(const QString &fileName)> make;
    // The reason the message gives after the file's name, where it is ours.
    const QString *reason;
    bool nameCheckFails; // refused before any conversion starts
};

const QString kSourceMissing = QStringLiteral("文档文件不存在");

const BadDeck kBadDecks[] = {
    {"PasswordProtected", "密码 deck.ppt", [](const QString &name) { writePasswordDeck(name); },
        &office::messages::PasswordProtected, false},
    {"PasswordProtectedOpenDocument", "密码.odp", [](const QString &name) { writePasswordDeck(name, DeckEncryption::OpenDocument); },
        &office::messages::PasswordProtected, false},
    {"PasswordProtectedPowerPoint97", "密码 97.ppt", [](const QString &name) { writePasswordDeck(name, DeckEncryption::PowerPoint97); },
        &office::messages::PasswordProtected, false},
    {"PasswordProtectedPowerPoint97Key40", "密码 40.ppt",
        [](const QString &name) { writePasswordDeck(name, DeckEncryption::PowerPoint97Key40); }, &office::messages::PasswordProtected, false},
    {"CutInHalf", "half deck.ppt", [](const QString &name) { writeFile(name, cutInHalf(readFile(soundDeck(kSlides)))); },
        nullptr, false},
    {"PictureNamedPpt", "picture.ppt",
        [](const QString &name) { writeFile(name, readFile(QStringLiteral(":/icons/velloran.png"))); },
        &office::messages::NotPresentation, false},
    {"Empty", "empty.ppt", [](const QString &name) { writeFile(name, {}); }, &office::messages::FileEmpty, true},
    {"FolderNamedLikeADeck", "folder.ppt", [](const QString &name) { QDir().mkpath(name); }, &kSourceMissing, true},
    {"NameTooLong", nullptr, [](const QString &) {}, &kSourceMissing, true},
};

QString badDeckName(const BadDeck &deck)
{
    return deck.fileName ? QString::fromUtf8(deck.fileName) : nameOfBytes(kNameMax + 1);
}

// What a deck folder holds: the deck alone, unchanged.
struct DeckFolder {
    explicit DeckFolder(const QString &fileName) : folder(QFileInfo(fileName).absolutePath()), entries(folderEntries(folder))
    {
        if (QFileInfo(fileName).isFile())
            content = readFile(fileName);
    }
    void expectUnchanged(const QString &fileName) const
    {
        EXPECT_EQ(folderEntries(folder), entries);
        if (content) {
            EXPECT_EQ(readFile(fileName), *content);
        }
    }
    QString folder;
    QStringList entries;
    std::optional<QByteArray> content;
};

class BadDeckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(in_.isValid() && out_.isValid()); }

    QString outputFor(const QString &sourceName) const
    {
        return out_.filePath(QFileInfo(sourceName).fileName());
    }

    // A deck the office reads converts in full, and the source stays as it
    // was; the output is removed again.
    static void expectConvertedKeepingTheSource(const QString &source, const QString &output)
    {
        const DeckFolder before(source);
        const JobOutcome outcome = convertLikeTheWindow(source, output);
        EXPECT_FALSE(outcome.error) << outcome.error->toStdString();
        EXPECT_EQ(slideCountOf(output), kSlides);
        before.expectUnchanged(source);
        QFile::remove(output);
        expectNothingLeftBehind(output);
    }

    QTemporaryDir in_;
    QTemporaryDir out_;
};

TEST_F(BadDeckTest, JobFailsNamingTheDeckAndLeavesNothing)
{
    for (const BadDeck &bad : kBadDecks) {
        SCOPED_TRACE(bad.label);
        const QString source = in_.filePath(badDeckName(bad));
        bad.make(source);
        const QString output = out_.filePath(QStringLiteral("pictures.ppt"));
        const DeckFolder before(source);

        const JobOutcome outcome = convertLikeTheWindow(source, output);
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->contains(source)) << outcome.error->toStdString();
        if (bad.reason) {
            EXPECT_TRUE(outcome.error->endsWith(*bad.reason)) << outcome.error->toStdString();
        }
        EXPECT_EQ(outcome.jobRan, !bad.nameCheckFails);
        before.expectUnchanged(source);
        expectNothingLeftBehind(output);
    }
}

TEST_F(BadDeckTest, HugeDeckExportsOnlyTheSlidesItConverts)
{
    const QString source = copyDeck(kHugeDeckSlides, in_.filePath(QStringLiteral("huge.ppt")));
    const QString output = out_.filePath(QStringLiteral("huge pictures.ppt"));
    int exports = 0;
    setJobOfficeHook([&](const char *operation) {
        if (QLatin1String(operation) == QLatin1String("Slide.Export"))
            ++exports;
    });
    const JobOutcome outcome = convertLikeTheWindow(source, output);
    setJobOfficeHook({});
    ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
    EXPECT_EQ(exports, MaxExportSlides);
    EXPECT_EQ(slideCountOf(output), MaxExportSlides);
    QFile::remove(output);
    expectNothingLeftBehind(output);
}

// Names that a shell, an argument parser, an URL or a fixed-size buffer would
// take for something else.
const QString kAwkwardNames[] = {
    QStringLiteral("带 空格 的 deck.ppt"),
    QStringLiteral("a, b,c.ppt"),
    QStringLiteral("it's \"quoted\".ppt"),
    QStringLiteral("$(touch pwned) `touch pwned2`.ppt"),
    QStringLiteral("-leading-dash.ppt"),
    QStringLiteral("--overwrite.ppt"),
    QStringLiteral("季度报告.ppt"),
    QStringLiteral("#hash%20and?query.ppt"),
    nameOfBytes(kNameMax),
};

TEST_F(BadDeckTest, AwkwardNamesConvert)
{
    const QString deepIn = deepFolder(in_.path(), kNameMax);
    const QString deepOut = deepFolder(out_.path(), kNameMax);
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString &name : kAwkwardNames)
        pairs.emplace_back(in_.filePath(name), out_.filePath(name));
    pairs.emplace_back(deepIn + QLatin1Char('/') + nameOfBytes(kNameMax), deepOut + QLatin1Char('/') + nameOfBytes(kNameMax));

    for (const auto &[source, output] : pairs) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_LE(QFile::encodeName(output).size(), kPathMax);
        copyDeck(kSlides, source);
        expectConvertedKeepingTheSource(source, output);
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

// The office reads past damage in the middle of a deck: what it reads is
// converted, and the deck stays as it was.
TEST_F(BadDeckTest, DeckDamagedInTheMiddleConvertsWhatTheOfficeReads)
{
    const QString source = in_.filePath(QStringLiteral("flipped deck.ppt"));
    writeFile(source, flippedInTheMiddle(readFile(soundDeck(kSlides))));
    expectConvertedKeepingTheSource(source, out_.filePath(QStringLiteral("flipped pictures.ppt")));
}

TEST_F(BadDeckTest, OutputNameTooLongFailsNamingIt)
{
    const QString source = copyDeck(kSlides, in_.filePath(QStringLiteral("deck.ppt")));
    const QString output = out_.filePath(nameOfBytes(kNameMax + 1));
    const JobOutcome outcome = convertLikeTheWindow(source, output);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->contains(output)) << outcome.error->toStdString();
    EXPECT_EQ(folderEntries(out_.path()), QStringList{});
    expectNothingLeftBehind(output);
}

// velloran-convert takes every case above in one batch: one office for all,
// each failure on a line of its own, and the good pairs converted.
struct CliRun {
    int status = -1;
    QStringList errorLines;
};

CliRun runCli(const QStringList &arguments)
{
    const ProgramHome home;
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.start(kCli, arguments);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(kCliWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Only the program's own lines: Qt may warn about the environment.
    const QString own = QFileInfo(kCli).fileName() + QStringLiteral(": ");
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList ownLines = lines.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(own)));
    // The office's own words of a failure, kept for whoever looks into it.
    ownLines.removeIf([&](const QString &line) { return line.startsWith(own + QStringLiteral("办公套件原文：")); });
    return {process.exitCode(), ownLines};
}

TEST_F(BadDeckTest, CommandLineConvertsTheSoundAndNamesTheBad)
{
    const QString cliName = QFileInfo(kCli).fileName();
    QStringList arguments{QStringLiteral("--")};
    std::vector<QString> badSources;
    for (const BadDeck &bad : kBadDecks) {
        const QString source = in_.filePath(badDeckName(bad));
        bad.make(source);
        badSources.push_back(source);
        arguments << source << out_.filePath(QString::fromUtf8(bad.label) + QStringLiteral(".ppt"));
    }
    const QString deepIn = deepFolder(in_.path(), kNameMax);
    const QString deepOut = deepFolder(out_.path(), kNameMax);
    for (const QString &name : kAwkwardNames)
        arguments << copyDeck(kSlides, in_.filePath(name)) << out_.filePath(name);
    arguments << copyDeck(kSlides, deepIn + QLatin1Char('/') + nameOfBytes(kNameMax))
              << deepOut + QLatin1Char('/') + nameOfBytes(kNameMax);
    const QString flipped = in_.filePath(QStringLiteral("flipped deck.ppt"));
    writeFile(flipped, flippedInTheMiddle(readFile(soundDeck(kSlides))));
    arguments << flipped << out_.filePath(QStringLiteral("flipped deck.ppt"));
    arguments << copyDeck(kHugeDeckSlides, in_.filePath(QStringLiteral("huge.ppt"))) << out_.filePath(QStringLiteral("huge.ppt"));
    const QStringList inBefore = folderEntries(in_.path());
    // The program's own office, and that of a job beside it.
    const QStringList pipes{office::defaultOfficeSettings().pipeName,
                            office::separateOfficeSettings(office::defaultOfficeSettings(), 1).pipeName};
    const auto officesNow = [&pipes] {
        std::vector<qint64> offices;
        for (const QString &pipe : pipes) {
            const std::vector<qint64> on = officesOnPipe(pipe);
            offices.insert(offices.end(), on.begin(), on.end());
        }
        return offices;
    };
    const std::vector<qint64> officesBefore = officesNow();

    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.status, 1);
    // Each sound pair says what it wrote; the rest are the bad decks' errors.
    const QRegularExpression written(QStringLiteral(": 幻灯片 \\d+/\\d+ → "));
    QStringList failures = run.errorLines;
    const qsizetype reports = failures.removeIf([&](const QString &line) { return line.contains(written); });
    EXPECT_EQ(reports, (arguments.size() - 1) / 2 - static_cast<qsizetype>(badSources.size()));
    ASSERT_EQ(failures.size(), static_cast<qsizetype>(badSources.size())) << failures.join(QLatin1Char('\n')).toStdString();
    // The pairs' lines come in the order they end.
    for (std::size_t i = 0; i < badSources.size(); ++i) {
        SCOPED_TRACE(kBadDecks[i].label);
        const QStringList named = failures.filter(cliName + QStringLiteral(": ") + badSources[i] + QStringLiteral(": "));
        ASSERT_EQ(named.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
        const QString &line = named.front();
        EXPECT_TRUE(line.startsWith(cliName + QStringLiteral(": ") + badSources[i] + QStringLiteral(": "))) << line.toStdString();
        if (kBadDecks[i].reason) {
            EXPECT_TRUE(line.endsWith(*kBadDecks[i].reason)) << line.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(out_.filePath(QString::fromUtf8(kBadDecks[i].label) + QStringLiteral(".ppt"))));
    }
    for (qsizetype i = 2 * static_cast<qsizetype>(badSources.size()) + 2; i < arguments.size(); i += 2) {
        SCOPED_TRACE(arguments[i].toStdString());
        const int expected = arguments[i].endsWith(QStringLiteral("huge.ppt")) ? MaxExportSlides : kSlides;
        EXPECT_EQ(slideCountOf(arguments[i]), expected);
    }
    EXPECT_EQ(folderEntries(in_.path()), inBefore);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(kCli).absolutePath() + QStringLiteral("/img")));
    // The office the program started went with it.
    const std::vector<qint64> officesAfter = officesNow();
    for (const qint64 pid : officesAfter)
        EXPECT_NE(std::find(officesBefore.begin(), officesBefore.end(), pid), officesBefore.end()) << pid;
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

} // namespace
} // namespace velloran::test
