#pragma once

// The conversion job: from a source deck and an output name to a picture deck.
// The main window and the command-line front end both run it through these
// routines; they only supply the two names, the answer to the question before
// an existing output file is replaced, and the job's progress. An existing
// output file is replaced only by the finished deck, so that a job that fails
// or is stopped before its save leaves it as it was.

#include "platform/core/FileLock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velloran {

namespace office {
class OfficeSession;
}

class JobProgress;

// Asked with the question text before an existing output file is replaced;
// true lets the job replace it once the new deck is whole.
using DeleteOutputQuestion = std::function<bool(const QString &question)>;

// Called while another job holds the work folder, first with true and then
// again between tries; false gives up waiting.
using WorkFolderWait = std::function<bool(bool first)>;

// The lock beside the work folder that keeps a second job, from this or
// another process, from mixing its images with a running one's. Raises
// AppError when it cannot be had: another job holds it (and the front end
// does not wait), or it cannot be made, with the reason.
class WorkFolderLock {
public:
    // The program's work folder. Without wait, a lock held by another job
    // fails at once.
    explicit WorkFolderLock(const WorkFolderWait &wait = {});
    // One try at the work folder numbered number beside the program's (0 is
    // the program's own): nothing when another job holds it.
    static std::optional<WorkFolderLock> tryTake(int number);

    // The folder's number, and the folder the lock is for, with its
    // trailing "/".
    int number() const { return number_; }
    const QString &folder() const { return folder_; }

private:
    explicit WorkFolderLock(int number);
    // Whether the lock was had; raises AppError when it cannot be made.
    bool tryLock();

    int number_;
    QString folder_;
    std::unique_ptr<FileLock> lock_;
};

// What a job made: the source deck's slide count, the picture slides saved,
// whether a stop ended it early, and the families its pictures could not be
// drawn with. A PDF leaves hidden slides out, so it also counts its pages.
struct ConversionResult {
    int sourceSlides = 0;
    int savedSlides = 0;
    bool stopped = false;
    QStringList unmatchedFonts;
    std::optional<int> pagesWritten;
    // Why the job started over on a new office: the office went under it.
    std::optional<QString> officeLost;
};

// Told, on the office thread, that the office went under a job (the
// failure's message) just before the job starts over on a new one.
using OfficeLossNote = std::function<void(const QString &message)>;

// Checks the two names in order and asks before an existing output file is
// replaced; a yes is refused when the file cannot be replaced. False when the
// answer is no; a failed check raises AppError with the message the user sees.
bool CheckFileNames(const WorkFolderLock &lock, const QString &sourceName, const QString &outputName,
                    const DeleteOutputQuestion &askDeleteOutput);

// Makes what the jobs of this process share and only read: the font
// configuration their fonts are checked against and the size of the stamp's
// font. On the user-interface thread before the first job starts, and again
// (to notice fonts added since) only while no job runs.
void PrepareConversions();

// Both phases and the clean-up, after the names were checked, on the thread
// that talks to the session's office; the job's progress shows its steps and
// brings it a stop. An office that dies or crashes under the job takes
// nothing of the deck with it: unless a stop was asked for, the job starts
// over once, on a new office, and only a second loss fails it.
ConversionResult RunConversion(office::OfficeSession &session, const WorkFolderLock &lock, JobProgress &progress,
                               const QString &sourceName, const QString &outputName, const OfficeLossNote &lost = {});

} // namespace velloran
