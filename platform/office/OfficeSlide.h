#pragma once

// The slide side of the presentation object model (OfficeModel.h): a slide,
// its shapes and its background fill. Each object is a cheap handle; copies
// refer to the same office object.

#include <QString>
#include <cstdint>
#include <memory>

namespace velloran::office {

// Tri-state values of the automation interfaces.
inline constexpr int msoTrue = -1;
inline constexpr int msoFalse = 0;

inline constexpr int ppAccent1 = 6;

struct ObjectRef; // the office object behind a handle

class ColorFormat {
public:
    explicit ColorFormat(std::shared_ptr<ObjectRef> ref);
    // Colour as red | green << 8 | blue << 16. The office's backgrounds have
    // one colour: that of the back colour is accepted and has no effect.
    void put_RGB(std::uint32_t rgb);
    // The office has no colour scheme: accepted, with no effect.
    void put_SchemeColor(int schemeColor);

private:
    std::shared_ptr<ObjectRef> ref_;
};

// The fill of a slide's background. Each change gives the slide a
// background of its own.
class FillFormat {
public:
    explicit FillFormat(std::shared_ptr<ObjectRef> ref);
    // msoFalse leaves the slide showing its master's background.
    void put_Visible(int triState);
    ColorFormat get_ForeColor();
    ColorFormat get_BackColor();
    void put_Transparency(float transparency); // 0 to 1
    // The picture becomes the fill, embedded: the file may be deleted after.
    void UserPicture(const QString &pictureFile);

private:
    std::shared_ptr<ObjectRef> ref_;
};

class ShapeRange {
public:
    explicit ShapeRange(std::shared_ptr<ObjectRef> ref);
    FillFormat get_Fill();

private:
    std::shared_ptr<ObjectRef> ref_;
};

class Shape {
public:
    explicit Shape(std::shared_ptr<ObjectRef> ref);
    QString get_Name() const;
    void Delete();

private:
    std::shared_ptr<ObjectRef> ref_;
};

class Shapes {
public:
    explicit Shapes(std::shared_ptr<ObjectRef> ref);
    int get_Count() const;
    // By name; an unknown name is an error.
    Shape Item(const QString &name);

private:
    std::shared_ptr<ObjectRef> ref_;
};

// How a slide takes part in a slide show.
class SlideShowTransition {
public:
    explicit SlideShowTransition(std::shared_ptr<ObjectRef> ref);
    // msoTrue for a slide the show skips.
    int get_Hidden() const;
    void put_Hidden(int triState);

private:
    std::shared_ptr<ObjectRef> ref_;
};

class Slide {
public:
    explicit Slide(std::shared_ptr<ObjectRef> ref);
    SlideShowTransition get_SlideShowTransition();
    // Writes the slide as an image of exactly scaleWidth x scaleHeight pixels;
    // filterName ".jpg" makes a JPEG (".png" a PNG). The folder must exist.
    void Export(const QString &fileName, const QString &filterName, int scaleWidth, int scaleHeight);
    Shapes get_Shapes();
    void put_FollowMasterBackground(int triState);
    int get_FollowMasterBackground() const;
    void put_DisplayMasterShapes(int triState);
    int get_DisplayMasterShapes() const;
    ShapeRange get_Background();

private:
    std::shared_ptr<ObjectRef> ref_;
};

} // namespace velloran::office
