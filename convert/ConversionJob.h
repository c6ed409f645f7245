#pragma once

// The conversion job: from a source deck and an output name to a picture deck.
// The main window and the command-line front end both run it through these
// routines; they only supply the two names, the answer to the question before
// an existing output file is deleted, and their convert control.

#include <QString>
#include <functional>

namespace velloran {

// Asked with the question text before an existing output file is deleted;
// true lets the deletion go on.
using DeleteOutputQuestion = std::function<bool(const QString &question)>;

// Checks the two names in order and deletes an existing output file once the
// question is answered yes. False when the answer is no; a failed check raises
// AppError with the message the user sees.
bool CheckFileNames(const QString &sourceName, const QString &outputName,
                    const DeleteOutputQuestion &askDeleteOutput);

// Both phases and the clean-up, after the names were checked. setConvertEnabled
// switches the front end's convert control off for the job and on again
// however it ends.
void RunConversion(const QString &sourceName, const QString &outputName,
                   const std::function<void(bool enabled)> &setConvertEnabled);

} // namespace velloran
