/*
 * Output is UTF-8 whatever the locale; the prefix is the executable's file name, which needs an
 * existing QCoreApplication.
 */
#include "platform/core/ProgramNotes.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace velloran {

void PrintProgramNote(const QString &note)
{
    const QString line = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(": ") + note;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace velloran
