#pragma once

// The decks the benchmark converts: every slide has a title, a few lines of
// text, two filled shapes and a photo-like picture of its own, the kind of
// slide that costs the office real rendering work.

#include <QString>

namespace velloran::bench {

// Writes a PowerPoint 97-2003 deck of slideCount slides into folder, made by
// the office from a flat OpenDocument text; needs the office runtime.
QString makeBenchDeck(const QString &folder, int slideCount);

} // namespace velloran::bench
