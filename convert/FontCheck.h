#pragma once

// Saying when the office could not draw a deck's text in the fonts it names,
// so that its lines may break elsewhere than in the original.

#include <QString>
#include <QStringList>

namespace velloran {

// The message that names the unmatched families; empty when there are none.
QString UnmatchedFontsMessage(const QStringList &unmatched);

// Writes the message as the line "program: source: message" to standard
// error; nothing when every family matched.
void ReportUnmatchedFonts(const QString &source, const QStringList &unmatched);

} // namespace velloran
