#pragma once

#include "settings/RecordStream.h"

#include <QSaveFile>
#include <QString>
#include <QWidget>

#include <memory>

namespace velloran {

inline constexpr char kInvalidClassTypecast[] = "Invalid class typecast";
inline constexpr char kCannotCreateFile[] = "Cannot create file \"%s\".";
inline constexpr char kCannotOpenFile[] = "Cannot open file \"%s\".";
inline constexpr char kSettingsFileExt[] = ".set";
// The tag that asks for a bitmap button's font to be kept.
inline constexpr int kFontKeepingTag = 89;

// The settings file: named as the executable with the extension ".set", in
// the folder the program keeps its settings in.
QString SettingsFileName();

// Writes the value of each of a form's components that has one, then the fonts
// of its bitmap buttons tagged for it.
class TZarnSaveSet : public TZarnWriteStream {
public:
    using TZarnWriteStream::TZarnWriteStream;

    // Everything of a form block after the form's name.
    void SaveForm(const QWidget &form);

private:
    void SaveControlValues(const QWidget &form);
    void SaveButtonFonts(const QWidget &form);
};

// Puts back what TZarnSaveSet wrote.
class TZarnGetSet : public TZarnReadStream {
public:
    using TZarnReadStream::TZarnReadStream;

    // Reads everything of a form block after the form's name and applies it.
    // Returns false when the block names a font owner the form lacks, which
    // quietly ends the whole restore.
    [[nodiscard]] bool LoadForm(QWidget &form);

private:
    void LoadControlValues(QWidget &form);
    [[nodiscard]] bool LoadButtonFonts(QWidget &form);
};

// Construction stores every named form of the application. The file is written
// beside the old one and replaces it only when every record is written; a
// store that fails leaves the previous file as it was.
class TZarnAppSaveSet : public TZarnSaveSet {
public:
    TZarnAppSaveSet();
    explicit TZarnAppSaveSet(const QString &fileName);
    // A file opened for writing; committed once every record is written.
    explicit TZarnAppSaveSet(std::unique_ptr<QSaveFile> file);

private:
    // The file to commit and its ownership for the stream, taken apart in
    // this order.
    struct SaveTarget {
        QSaveFile &file;
        std::unique_ptr<QFileDevice> stream;
    };
    explicit TZarnAppSaveSet(SaveTarget target);

    void SaveApplicationForms();
    void Commit();

    QSaveFile &file_;
};

// Construction restores the application's forms from the file; without a file
// nothing changes.
class TZarnAppGetSet : public TZarnGetSet {
public:
    TZarnAppGetSet();
    explicit TZarnAppGetSet(const QString &fileName);

private:
    void LoadApplicationForms();
};

// Stores the values of the application's forms. Raises AppError on failure,
// with the previous file kept.
void StoreAppSettings(const QString &fileName = SettingsFileName());

// Restores them. Raises AppError for a file that cannot be opened, ends too
// early or asks for what the forms cannot take; what was applied before stays.
void RestoreAppSettings(const QString &fileName = SettingsFileName());

} // namespace velloran
