#pragma once

// What the robustness tests share: the job run as the main window runs it,
// a look at what a job leaves behind (files, the office's documents, office
// processes), damaged decks, and small file systems mounted where only this
// test program sees them.

#include "tests/support/Processes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velloran {
class JobProgress;
namespace office {
class OfficeSession;
class OfficeThread;
struct OfficeSettings;
}
}

namespace velloran::test {

// Moves this process into a mount namespace of its own, so that what the
// tests mount is seen by this program and the office it starts, by nobody
// else, and goes away with them. Call first in main, before any thread runs.
// Where that is not allowed, TmpfsMount reports why.
void enterPrivateMountNamespace();

// A tmpfs of sizeBytes over folder while the object lives.
class TmpfsMount {
public:
    TmpfsMount(const QString &folder, qint64 sizeBytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    // Why mounting failed; empty when the file system is in place.
    const QString &error() const { return error_; }
    // Makes the mounted file system read-only.
    bool makeReadOnly();
    // Writes a file named filler that leaves only freeBytes unused.
    bool fillLeaving(qint64 freeBytes);

private:
    QByteArray folder_;
    QString error_;
};

// The office the jobs run on, on an office thread as the programs have it,
// beside the suite's office that makes the decks. Made by main before the
// tests run and ended after them.
class JobOffice {
public:
    explicit JobOffice(const office::OfficeSettings &settings);
    ~JobOffice();
    JobOffice(const JobOffice &) = delete;
    JobOffice &operator=(const JobOffice &) = delete;
};

// Runs work on the job office's thread with its session and returns once it
// has, this thread's events going on meanwhile; raises what work raised.
void onJobOffice(const std::function<void(office::OfficeSession &session)> &work);
// The office the job office started and holds, if any.
std::optional<qint64> jobOfficeProcess();
// Called on the job office's thread before each office call of the jobs.
void setJobOfficeHook(std::function<void(const char *operation)> hook);
office::OfficeSettings jobOfficeSettings();
void setJobOfficeSettings(const office::OfficeSettings &settings);

struct JobOutcome {
    std::optional<QString> error;    // the message the user sees, if any
    bool jobRan = false;             // the names passed and the job itself ran
    std::optional<QString> officeLost; // why a job that ended whole started over
};

// What the user answers when asked about an existing output.
enum class ExistingOutput {
    Unexpected, // being asked counts as a test failure
    Replace,    // yes
};

// The progress the jobs of convertLikeTheWindow report to.
JobProgress &windowProgress();

// The convert command as the main window runs it: the name checks on this
// thread, then both phases on the job office's thread.
JobOutcome convertLikeTheWindow(const QString &sourceName, const QString &outputName,
                                ExistingOutput existing = ExistingOutput::Unexpected);

// No output file, no work folder and no progress window.
void expectNoFilesLeftBehind(const QString &outputName);
// No document held open by the office, and no office on the pipe but the one
// the program holds (started anew when the last one died).
void expectNoOfficeLeftBehind();
// Both.
void expectNothingLeftBehind(const QString &outputName);

// Kills the office the program started, and waits until it is gone.
void killOffice();


// The documents the office behind the program's connection holds open.
int openDocumentCount();

void writeFile(const QString &fileName, const QByteArray &bytes);
QByteArray readFile(const QString &fileName);

// A sound deck of slideCount slides, made once per run and copied under any
// name asked for.
QString soundDeck(int slideCount);
QString copyDeck(int slideCount, const QString &fileName);
// How a deck is kept behind a password.
enum class DeckEncryption {
    OfficeOpenXml,     // PowerPoint 2007+ encryption, in a file of any name
    OpenDocument,      // an OpenDocument package's
    PowerPoint97,      // PowerPoint 97-2003's own, RC4 with a 128-bit key
    PowerPoint97Key40, // the same with the 40-bit key of the base provider
};

// A deck that opens only with a password, in a file named as asked.
void writePasswordDeck(const QString &fileName, DeckEncryption encryption = DeckEncryption::OfficeOpenXml);

// Everything in the folder, hidden entries included.
QStringList folderEntries(const QString &folder);

} // namespace velloran::test
