#pragma once

// The decks the benchmark converts. The plain ones: every slide has a title,
// a few lines of text, two filled shapes and a photo-like picture of its own,
// the kind of slide that costs the office real rendering work. The heavy one
// is made like the decks people hand out: wide slides on gradient
// backgrounds, several large photographs and many text boxes each.

#include <QString>

namespace velloran::office {
class OfficeSession;
}

namespace velloran::bench {

// Slides of the heavy deck; the conversion takes the first 10 of them.
inline constexpr int kHeavyDeckSlides = 16;
// Slides of the ordinary deck, 4:3 and mostly text, like most decks people
// keep from years back; the conversion takes the first 10 of them.
inline constexpr int kOrdinaryDeckSlides = 16;

// Writes a PowerPoint 97-2003 deck of slideCount slides into folder, made by
// the office from a flat OpenDocument text; needs the office runtime.
QString makeBenchDeck(office::OfficeSession &session, const QString &folder, int slideCount);

// The same for the heavy deck of kHeavyDeckSlides slides. Each variant has
// photographs of its own, as different decks do: the office keeps pictures
// it has drawn, and copies of one deck would find theirs drawn already.
QString makeHeavyBenchDeck(office::OfficeSession &session, const QString &folder, int variant = 0);

// The same for the ordinary deck of kOrdinaryDeckSlides 4:3 slides: a title
// slide, then titles over lists of two levels, a few with a small picture
// of flat colours as clip art is drawn. Each variant has texts and pictures
// of its own.
QString makeOrdinaryBenchDeck(office::OfficeSession &session, const QString &folder, int variant = 0);

} // namespace velloran::bench
