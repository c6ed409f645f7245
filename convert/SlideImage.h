#pragma once

// Stamps two lines of red advertising text on the slide pictures.
//
// Drawing text needs Qt's font database, which exists only once the program
// has created a QGuiApplication (a QApplication is one). A front end without
// widgets creates a QGuiApplication too, on the "offscreen" platform when
// there is no display. Without one these routines raise AppError instead of
// letting Qt abort.

#include <QImage>
#include <QPoint>
#include <QString>

class QFont;
class QPainter;

namespace velloran {

// The contact values that end the two lines, fixed at build time.
extern const QString StampEmail;
extern const QString StampImNumber;

extern const QString StampFirstLine;
extern const QString StampSecondLine;

inline constexpr int StampFontPoints = 14;
// Where each line's first character cell has its upper-left corner.
inline constexpr QPoint StampFirstLineOrigin {50, 200};
inline constexpr QPoint StampSecondLineOrigin {50, 300};
// Counter-clockwise as seen in the picture: negative slopes down to the right.
inline constexpr int StampAngleDegrees = -10;

// The Song typeface standing in for "宋体" at the given size in points,
// converted to pixels at the screen's logical resolution (96 dpi without a
// screen) so that the picture's own resolution does not change it. The
// screen is the user-interface thread's: call it there.
QFont StampFont(int pointSize);

// Reads the JPEG file, stamps it and writes it back over itself.
void StampSlideImage(const QString &name);
// The same in a font that StampFont gave: unlike StampFont, this may run on
// any thread.
void StampSlideImage(const QString &name, const QFont &font);

// Sizes the font that jobs stamp their slides with, StampFont's at
// StampFontPoints, for the screen as it is now. On the user-interface
// thread, before the first job starts; again to give later jobs the size of
// the screen as it is then.
void PrepareStampFont();

// The size PrepareStampFont found, as one job takes it when it starts: a
// value that cannot change, so that a later preparation leaves a job that
// runs with the size it began with.
class StampFontSize {
public:
    // The size prepared last; a logic error before the first preparation.
    static StampFontSize prepared();
    // The stamp font of this size, on any thread: a font of the calling
    // thread's own, as copies of one font share what painting caches in it.
    QFont font() const;

private:
    explicit StampFontSize(int pixelSize) : pixelSize_(pixelSize) {}

    const int pixelSize_;
};

// Draws both lines in red on the image and writes it as JPEG, quality 100,
// under fileName.
void StampAndSaveBitmap(QImage &image, const QString &fileName, int pointSize);

// Draws one line in the painter's font and pen, without a background, its
// first character cell's upper-left corner at (x, y), turned by the angle.
// The painter keeps no background fill afterwards.
void DrawAngledText(QPainter &painter, const QString &text, int x, int y, int angleDegrees);

} // namespace velloran
