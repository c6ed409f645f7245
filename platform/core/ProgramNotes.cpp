/*
 * Escapes a line and writes it to standard error from one buffer. Notes take the same path with
 * the program's file name in front, unless their thread is muted; lines given straight to
 * PrintErrorLine ignore muting.
 */
#include "platform/core/ProgramNotes.h"

#include "platform/core/ShownText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace velloran {

void PrintErrorLine(const QString &line)
{
    // The new line is added after escaping, which would otherwise write it out as \n.
    const QByteArray bytes = ShownText(line).toUtf8() + '\n';
    const char *rest = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    // A pipe takes up to its buffer's size in one piece; past that, or
    // interrupted, the rest follows.
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, rest, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        rest += written;
        left -= static_cast<std::size_t>(written);
    }
}

namespace {

// A depth, not a flag: with nested objects, notes return only when the outermost goes.
thread_local int mutedDepth = 0;

} // namespace

MutedProgramNotes::MutedProgramNotes()
{
    ++mutedDepth;
}

MutedProgramNotes::~MutedProgramNotes()
{
    --mutedDepth;
}

void PrintProgramNote(const QString &note)
{
    if (mutedDepth > 0)
        return;
    PrintErrorLine(QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(": ") + note);
}

} // namespace velloran
