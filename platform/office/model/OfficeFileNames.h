#pragma once

// The names of the user's files as the office gets them. The office is
// never handed a path near the system's limit: in its own folder lookups it
// may then overrun its buffers and hang in its crash handler. A longer
// source is read, and a longer output written, through a short name in a
// private temporary folder. Saves go through a staging folder, so that the
// file the user named is replaced only by a whole deck. Both folders are
// held while they live: those that a killed run left go with the next one
// made in the same place.

#include "platform/core/HeldFolder.h"

#include <QString>

#include <memory>

namespace velloran::office::detail {

// Whether the office must get a short name in the place of this one.
bool tooLongForOffice(const QString &fileName);

// A name under which the office reads a file: its own, or a short one that
// the object keeps (a hard link, else a copy) while it lives.
class ReadName {
public:
    // failureTemplate takes the file name and the reason when no short name
    // can be made.
    ReadName(const QString &fileName, const QString &failureTemplate);
    const QString &name() const { return name_; }

private:
    std::unique_ptr<HeldFolder> folder_;
    QString name_;
};

// A private folder that the office saves into; the file the user named
// takes the saved deck only once the office has reported success.
class StagingFolder {
public:
    // failureTemplate takes the file name and the reason.
    StagingFolder(const QString &fileName, const QString &failureTemplate);

    QString stagedFile() const;
    // Puts the staged deck in the file's place in one step, with the mode
    // the user's umask gives a new file.
    void publish() const;
    // Raises the failure of a save whose reason the office gave as
    // officeMessage: a disk without room is named as such.
    [[noreturn]] void raiseSaveFailure(const QString &officeMessage) const;

private:
    [[noreturn]] void raise(const QString &reason) const;
    void copyIntoPlace() const;

    QString fileName_;
    QString failureTemplate_;
    HeldFolder folder_;
};

} // namespace velloran::office::detail
