#pragma once

// The presentation driver: the only part of the conversion that talks to the
// office engine. The job uses two of them one after the other: one exports
// the source deck's slides as images, one builds and saves the picture deck.

#include "convert/SlideShape.h"
#include "platform/office/OfficeConnection.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velloran {

class JobProgress;

// The work folder, with its trailing "/": beside the executable, or in the
// user's cache folder when the executable's folder cannot be written. A job
// that runs beside the program's own uses one of its own next to it, number
// number (from 1); 0 is the program's.
QString WorkFolder(int number = 0);
// The image of slide number n (from 1) in workFolder.
QString SlideImageName(const QString &workFolder, int n);

// Most slides that ExportSlides exports, and so most pictures a picture deck
// is built of.
inline constexpr int MaxExportSlides = 10;
// The ending of the slide images.
inline const QString kSlideImageEnding = QStringLiteral(".jpg");

// What the export found: the shape its pictures have, for the build, the
// number of slides the deck holds, which of the exported slides a slide show
// skips, and the font families that the exported slides' text asked for and
// the office drew with other families.
struct ExportedDeck {
    SlideShape shape;
    int slideCount = 0;
    std::vector<bool> hiddenSlides;
    QStringList fontFamilies;
};

class TmyPowerPoint : public office::OfficeApplicationServer {
public:
    // Connects to the session's office (a running one, else a new one);
    // shows its steps on progress and marks its phases there; its slide
    // images go into workFolder.
    TmyPowerPoint(office::OfficeSession &session, JobProgress &progress, QString workFolder = WorkFolder());
    // Closes the attached presentation without saving and drops the office.
    ~TmyPowerPoint() override;

    // Opens the source deck, opens the progress window and writes one image
    // per slide (at most MaxExportSlides) into the work folder, in the shape
    // the deck's page asks for, noting which slides a slide show skips and
    // which fonts the office drew with; ends early, without an error, when a
    // stop is confirmed.
    ExportedDeck ExportSlides(const QString &fileName);
    // A new presentation whose page has the shape's page size.
    void NewPresentation(const SlideShape &shape);
    void AppendSlide();
    // Makes the image the current slide's background; the presentation keeps
    // its own copy, so the file may be deleted afterwards.
    void ApplySlidePicture(const QString &fileName);
    // The current slide is skipped by a slide show, as its source slide was.
    void HideSlide();
    void SavePresentationAs(const QString &fileName);

private:
    JobProgress &progress_;
    const QString workFolder_;
    office::OfficePresentationServer PresentationConnection;
    std::optional<office::Presentation> CreatedPresentation;
    // The slide most recently appended; ApplySlidePicture works on it.
    // Released before the presentation that holds it is closed.
    std::optional<office::Slide> CurrentSlide;
};

} // namespace velloran
