#pragma once

// Running velloran-convert from a test: a home of its own for the suite, two
// decks, what a run printed and returned, and a Ctrl-C at an exact point.

#include "tests/support/HeldOpens.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/Processes.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestDecks.h"
#include "util/FileLocations.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace velloran::test::cli {

// The program under test: the one built with these tests, unless the
// environment names a build of it made otherwise (with ThreadSanitizer, which
// the test program itself cannot carry: it fails at QProcess's clone).
inline const QString kProgram = [] {
    const QString named = qEnvironmentVariable("VELLORAN_CONVERT_UNDER_TEST");
    return named.isEmpty() ? QStringLiteral(VELLORAN_CONVERT_PROGRAM) : named;
}();
inline constexpr int kRunLimitMs = 300000;
inline const QString kBusy = QStringLiteral("另一个转换正在使用工作文件夹");
inline const QString kWaiting = QStringLiteral("等它结束后再开始");
// The folder beside an output in which the deck is written before it takes
// the output's name.
inline const QString kStagingPrefix = QStringLiteral(".velloran-");

struct CliRun {
    int status = -1;
    QString output;
    QString errors;
};

inline void writeFile(const QString &name, const QByteArray &contents)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(contents);
}

inline QByteArray contentsOf(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        decks_ = std::make_unique<QTemporaryDir>();
        deck_ = test::makeDeck(decks_->path(), QStringLiteral("-季度 $(touch x), \"报告\".ppt"), 3);
        twelve_ = test::makeDeck(decks_->path(), QStringLiteral("twelve.ppt"), 12);
        // Kept for the suite, so that an office the program starts reuses its
        // profile.
        home_ = std::make_unique<test::ProgramHome>();
        environment_ = home_->environment();
    }
    static void TearDownTestSuite()
    {
        decks_.reset();
        home_.reset();
    }

    static void start(QProcess &process, const QStringList &arguments)
    {
        process.setProcessEnvironment(environment_);
        process.start(kProgram, arguments);
        EXPECT_TRUE(process.waitForStarted());
    }

    static CliRun finish(QProcess &process, QString errorsSoFar = {})
    {
        EXPECT_TRUE(process.waitForFinished(kRunLimitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                errorsSoFar + QString::fromUtf8(process.readAllStandardError())};
    }

    static CliRun run(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments);
        return finish(process);
    }

    // Standard error up to the line that says the job waits for the work
    // folder; empty when the program ended first.
    static QString errorsUntilWaiting(QProcess &process)
    {
        QString errors;
        process.setReadChannel(QProcess::StandardError);
        while (!errors.contains(kWaiting) && process.waitForReadyRead(kRunLimitMs))
            errors += QString::fromUtf8(process.readAllStandardError());
        return errors;
    }

    // The work folder of the program run with the suite's environment by
    // this user: beside the program, whose folder can be written, or for
    // root in the suite's cache folder.
    static QString workFolder()
    {
        return LocateFiles(QFileInfo(kProgram).absolutePath() + QLatin1Char('/'), environment_).workBase
            + QStringLiteral("img");
    }

    // The work folder of a run beside the one in workFolder, number number.
    static QString separateWorkFolder(int number)
    {
        return workFolder() + QLatin1Char('-') + QString::number(number);
    }

    static QString workFolderLock(int number = 0)
    {
        return (number == 0 ? workFolder() : separateWorkFolder(number)) + QStringLiteral(".lock");
    }

    QString out(const char *name) const { return dir_.filePath(QString::fromUtf8(name)); }

    static inline std::unique_ptr<QTemporaryDir> decks_;
    static inline std::unique_ptr<test::ProgramHome> home_;
    static inline QProcessEnvironment environment_;
    static inline QString deck_;
    static inline QString twelve_;
    QTemporaryDir dir_;
};

// Ctrl-C delivered at an exact point of the job: another process's open is
// held there, and the signal reaches the program meanwhile.
class HeldInterruptTest : public CliTest {
protected:
    void SetUp() override
    {
        if (!test::HeldOpens::possible()) {
            VELLORAN_SKIP_OR_FAIL("cannot hold another process's opens here (fanotify: " << std::strerror(errno) << ")");
        }
    }

    // Runs on the watching thread while the opener waits.
    void interrupt()
    {
        handlerInPlace_ = test::catchesSignal(program_, SIGINT);
        ::kill(static_cast<pid_t>(program_), SIGINT);
        signalTaken_ = test::waitUntilSignalTaken(program_, SIGINT);
        interrupted_ = true;
    }

    CliRun runInterrupted(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments);
        program_ = process.processId();
        const CliRun run = finish(process);
        EXPECT_TRUE(interrupted_) << run.errors.toStdString();
        EXPECT_TRUE(handlerInPlace_);
        EXPECT_TRUE(signalTaken_);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(QFileInfo::exists(workFolder()));
        return run;
    }

    std::atomic<qint64> program_{0};
    std::atomic_bool handlerInPlace_{false};
    std::atomic_bool signalTaken_{false};
    std::atomic_bool interrupted_{false};
};

} // namespace velloran::test::cli
