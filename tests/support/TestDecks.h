#pragma once

// Decks the tests make for themselves: a flat OpenDocument presentation
// written from text, turned into any format by the office through our own
// office layer.

#include <QString>

namespace velloran::test {

// Writes a flat OpenDocument presentation of slideCount slides, each with a
// title in Chinese and English, a shape and, on every third slide, a picture.
QString writeFlatDeck(const QString &folder, const QString &baseName, int slideCount);

// A deck of slideCount slides in the format its extension names (".ppt",
// ".pptx", ".odp"), made by the office; needs a connected office.
QString makeDeck(const QString &folder, const QString &fileName, int slideCount);

// The number of slides of a deck on disk, as the office reads it.
int slideCountOf(const QString &fileName);

} // namespace velloran::test
