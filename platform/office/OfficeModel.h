#pragma once

// A small presentation object model, in the shape of the classic
// presentation-automation interfaces, over the LibreOffice engine. Each object
// is a cheap handle; copies refer to the same office object. Property reads
// and writes follow the automation convention get_X / put_X. Every failure of
// the office raises velloran::AppError, naming the operation, the file and the
// office's own description.

#include "platform/office/OfficeSlide.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velloran::office {

inline constexpr int ppLayoutTitle = 1;
// The names of a new title slide's two placeholders, as the classic
// presentation programs give them.
inline constexpr char kTitlePlaceholderName[] = "Rectangle 2";
inline constexpr char kSubtitlePlaceholderName[] = "Rectangle 3";
inline constexpr int ppSaveAsDefault = 11;

class Slides {
public:
    explicit Slides(std::shared_ptr<ObjectRef> ref);
    int get_Count() const;
    Slide Item(int index); // 1-based
    // Inserts a new slide at index (1-based); ppLayoutTitle, the only layout
    // offered, gives a title slide whose two placeholders are named
    // "Rectangle 2" and "Rectangle 3". The office inserts only after an
    // existing slide: index 1 is for an empty presentation.
    Slide Add(int index, int layout);

private:
    std::shared_ptr<ObjectRef> ref_;
};

// The size that all slides of a presentation share, in 1/100 mm.
class PageSetup {
public:
    explicit PageSetup(std::shared_ptr<ObjectRef> ref);
    // 0 when the first slide reports no size.
    int get_SlideWidth() const;
    int get_SlideHeight() const;
    void put_SlideWidth(int width);
    void put_SlideHeight(int height);

private:
    std::shared_ptr<ObjectRef> ref_;
};

class Presentation {
public:
    Presentation() = default; // no presentation
    explicit Presentation(std::shared_ptr<ObjectRef> ref);
    bool isNull() const { return !ref_; }
    Slides get_Slides();
    PageSetup get_PageSetup();
    // ppSaveAsDefault (the only format offered) writes PowerPoint 97-2003; a
    // name ending in ".pptx" is written as PowerPoint 2007+, ".odp" as
    // OpenDocument. The folder must exist. A new presentation to which no
    // slide was added is written with one empty slide: the office has no
    // presentation without slides.
    void SaveAs(const QString &fileName, int fileFormat, int embedTrueTypeFonts);
    // Closes without saving.
    void Close();

private:
    std::shared_ptr<ObjectRef> ref_;
};

class Presentations {
public:
    explicit Presentations(std::shared_ptr<ObjectRef> ref);
    // Opens without a window (the office has none) and never asks for
    // input: a deck that needs a password, a broken or empty file, a file
    // that is no presentation, a folder or a missing file fail at once.
    Presentation Open(const QString &fileName, int readOnly, int untitled, int withWindow);
    // A new presentation with no slides and a 4:3 page, without a window.
    Presentation Add(int withWindow);

private:
    std::shared_ptr<ObjectRef> ref_;
};

// Raises the error that Presentation.SaveAs under this name would meet for
// its folder (missing, not a folder, not writable), so that a front end can
// report it before any work.
void RequireSavableFolder(const QString &fileName);

// Raises the error that Presentations.Open would meet for a file that is
// not a deck it can open as it is (missing, a folder, a pipe, a device or a
// socket, empty, or a zip that would unpack to more than the bounds of
// platform/formats/ZipDirectory.h), before any work; nothing but stat and
// the zip's directory is read.
void RequireDeckFile(const QString &fileName);

// A font family that text asked for while the office drew, and the
// families it drew that text with (a missing glyph may take another).
struct FontUse {
    QString requested;
    QStringList drawnWith;
};

class Application {
public:
    explicit Application(std::shared_ptr<ObjectRef> ref);
    Presentations get_Presentations();
    // The office notes, from the start to the finish, which families it
    // drew text with for each family asked for: what a slide's export met,
    // at the cost of two calls rather than a walk through every text.
    void StartFontUseTracking();
    std::vector<FontUse> FinishFontUseTracking();

private:
    std::shared_ptr<ObjectRef> ref_;
};

} // namespace velloran::office
