#pragma once

// Decks the tests make for themselves: a flat OpenDocument presentation
// written from text, turned into any format by the office through our own
// office layer; and what a written deck holds.

#include "tests/support/PowerPointEncryption.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace velloran::test {

// Writes a flat OpenDocument presentation of slideCount slides, each with a
// title in Chinese and English, a shape and, on every third slide, a picture.
QString writeFlatDeck(const QString &folder, const QString &baseName, int slideCount);

// A deck of slideCount slides in the format its extension names (".ppt",
// ".pptx", ".odp"), made by the office; needs a connected office.
QString makeDeck(const QString &folder, const QString &fileName, int slideCount);

// A deck of two slides, without pictures, written by the office as
// PowerPoint 97-2003 and encrypted with the password as PowerPoint encrypts
// it, which the office cannot do; needs a connected office.
void writeEncryptedPowerPointDeck(const QString &fileName, const QString &password, PowerPointCipher cipher);

// The number of slides of a deck on disk, as the office reads it.
int slideCountOf(const QString &fileName);

// The colour of slide number n (from 1) of a numbered deck: each slide's its
// own, none of them red.
QColor numberedSlideColor(int number);

// A deck of slideCount slides on a page of pageWidth x pageHeight (1/100 mm),
// each filled with its numberedSlideColor and showing its number, in the
// format its extension names; needs a connected office.
QString makeNumberedDeck(const QString &folder, const QString &fileName, int slideCount, int pageWidth,
                         int pageHeight);

// The page of makeTextDeck, 1/100 mm: 28 x 21 cm, so that its pictures are
// 800 x 600 pixels.
inline constexpr int kTextDeckPageWidth = 28000;
inline constexpr int kTextDeckPageHeight = 21000;

// A black text box without padding, in 1/100 mm, its text in one family for
// Latin and Asian script alike.
struct TextBox {
    QString family;
    QString text;
    int points = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A deck of one slide per box, each showing its box on white, in the format
// its extension names; needs a connected office.
QString makeTextDeck(const QString &folder, const QString &fileName, const std::vector<TextBox> &boxes);

// A deck of slideCount slides, each filled by a picture of side × side
// pixels in a colour of its own: small on disk, and side² × 4 bytes for the
// office once it draws the slide.
QString makePictureDeck(const QString &folder, const QString &fileName, int slideCount, int side);

// Each slide's background picture as the deck on disk holds it, read beside
// the office layer.
std::vector<QImage> backgroundPicturesOf(const QString &fileName);

// Marks the deck's first slides hidden or shown, one flag a slide in order,
// and saves it in place; needs a connected office.
void hideSlides(const QString &fileName, const std::vector<bool> &hidden);

// A slide as the office opens it, in 1/100 mm: its page, and the bounds of
// each of its shapes.
struct SlideLayout {
    QSize page;
    std::vector<QRect> shapes;
};

// Each slide's layout as the office opens the deck on disk.
std::vector<SlideLayout> slideLayoutsOf(const QString &fileName);

} // namespace velloran::test
