/*
 * Writes the state of the application's forms to a settings file and reads it back in the same
 * sequence. Each form has a start marker, its name, its control records, a section marker, name
 * and font pairs for tagged buttons, and a second section marker; an end marker closes the file.
 * The reader depends on that order alone, so a change to a Save method needs the same change in
 * its Load counterpart. The application-level classes do all their work in their constructors.
 */
#include "settings/ControlState.h"

#include "platform/core/AppError.h"
#include "platform/core/PrivateFiles.h"
#include "platform/properties/BitmapButton.h"
#include "platform/properties/Components.h"
#include "platform/properties/PublishedProperties.h"
#include "util/FileLocations.h"
#include "util/Files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace velloran {

namespace {

// The three markers are built from different characters because readers compare only the first
// three.
const QString kFormStartMarker(28, QLatin1Char('*'));
const QString kSectionMarker(18, QLatin1Char('-'));
const QString kEndMarker(21, QLatin1Char('|'));
// A marker is known by its first characters only, so that a hand-edited file
// still reads.
constexpr qsizetype kMarkerPrefixLength = 3;

// The properties whose value is kept, in order of preference, as written to the
// file; the component is asked for them ignoring letter case.
const std::array kStoredPropertyNames{
    QStringView(u"Text"),
    QStringView(u"itemindex"),
    QStringView(u"checked"),
    QStringView(u"Value"),
};

constexpr QChar kFieldSeparator = QLatin1Char(',');

bool StartsWithMarker(const QString &record, const QString &marker)
{
    // A marker must have at least kMarkerPrefixLength characters for first() to be valid. A
    // shorter record simply does not match.
    return record.startsWith(QStringView(marker).first(kMarkerPrefixLength));
}

QString FileErrorMessage(const char *messageTemplate, const QString &fileName, const QString &reason)
{
    return formatMessage(QString::fromLatin1(messageTemplate), fileName) + QLatin1Char(' ') + reason;
}

// Declared noreturn because callers dereference the result of the failed cast right after this
// call.
[[noreturn]] void ThrowInvalidClassTypecast()
{
    throw AppError(QString::fromLatin1(kInvalidClassTypecast));
}

// A form inside another control keeps only its own child controls.
QList<QObject *> WalkedComponents(const QWidget &form)
{
    if (!form.parentWidget())
        return OwnedComponents(form);
    QList<QObject *> components;
    for (QWidget *control : ChildControls(form))
        components.append(control);
    return components;
}

// The first name in order of preference wins, so a component gets at most one record. The pointer
// leads into the static array and stays valid; null means nothing to store.
const QStringView *ChooseStoredProperty(const QObject &component)
{
    const auto found = std::find_if(kStoredPropertyNames.begin(), kStoredPropertyNames.end(),
                                    [&](QStringView name) { return HasPublishedProperty(component, name); });
    return found == kStoredPropertyNames.end() ? nullptr : &*found;
}

// A line edit named Edit1 that holds "a,b" becomes "Edit1,Text,a,b". The value goes last because
// it may contain the separator itself.
QString ControlRecord(const QObject &component, QStringView property)
{
    QString record = component.objectName();
    record += kFieldSeparator;
    record += property;
    record += kFieldSeparator;
    record += GetPropertyValue(component, property);
    return record;
}

QObject *FindControlByName(QWidget &form, QStringView name)
{
    // Owned components take precedence when a child control has the same name. The child lookup
    // serves forms inside another control, whose records come from ChildControls.
    if (QObject *owned = FindOwnedComponent(form, name))
        return owned;
    return FindChildControl(form, name);
}

// "name,property,value": the value runs to the end of the record, commas and
// all. A record without two commas or naming no control is skipped.
void ApplyControlRecord(QWidget &form, const QString &record)
{
    const qsizetype nameEnd = record.indexOf(kFieldSeparator);
    if (nameEnd < 0)
        return;
    const qsizetype propertyEnd = record.indexOf(kFieldSeparator, nameEnd + 1);
    if (propertyEnd < 0)
        return;
    QObject *control = FindControlByName(form, QStringView(record).first(nameEnd));
    if (!control)
        return;
    // In "Edit1,Text,a,b" the separators are found at 5 and 10, so the property is the 4
    // characters from 6 and the value starts at 11.
    const QStringView property = QStringView(record).sliced(nameEnd + 1, propertyEnd - nameEnd - 1);
    // An unknown property or a value that does not convert raises AppError, unlike an unknown
    // control, which is skipped above.
    SetPropertyValue(*control, property, record.sliced(propertyEnd + 1));
}

std::unique_ptr<QSaveFile> CreateSettingsFile(const QString &fileName)
{
    // The per-user settings folder is made when first needed; a failure
    // shows in the open. Any other missing folder stays an error.
    const QString folder = WithSeparator(QFileInfo(fileName).absolutePath());
    // SettingsFileName joins settingsBase and a file name directly, so settingsBase is taken to
    // end in a separator; folder needs one too for the two to match.
    if (folder == AppFileLocations().settingsBase)
        MakePrivateFolder(folder);
    auto file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw AppError(FileErrorMessage(kCannotCreateFile, fileName, file->errorString()));
    // The file replaces the old one with the mode of its temporary file.
    file->setPermissions(kPrivateFilePermissions);
    return file;
}

std::unique_ptr<QFileDevice> OpenSettingsFile(const QString &fileName)
{
    // A missing file is no error: the null result makes the TZarnAppGetSet constructor leave the
    // forms as they are. A file that exists but does not open raises AppError.
    if (!QFileInfo::exists(fileName))
        return nullptr;
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw AppError(FileErrorMessage(kCannotOpenFile, fileName, file->errorString()));
    return file;
}

} // namespace

QString SettingsFileName()
{
    // Only the file name of this path is used; the folder comes from settingsBase.
    const QString besideProgram = ChangeFileExt(GetAppPath(), QString::fromLatin1(kSettingsFileExt));
    return AppFileLocations().settingsBase + QFileInfo(besideProgram).fileName();
}

void TZarnSaveSet::SaveForm(const QWidget &form)
{
    // Each loading step reads up to and including one section marker, so both markers are written
    // even when a part has no records.
    SaveControlValues(form);
    WriteString(kSectionMarker);
    SaveButtonFonts(form);
    WriteString(kSectionMarker);
}

void TZarnSaveSet::SaveControlValues(const QWidget &form)
{
    for (const QObject *component : WalkedComponents(form)) {
        if (const QStringView *property = ChooseStoredProperty(*component))
            WriteString(ControlRecord(*component, *property));
    }
}

void TZarnSaveSet::SaveButtonFonts(const QWidget &form)
{
    // Goes through owned components even for a form inside another control, because
    // LoadButtonFonts looks names up only among those.
    for (const QObject *component : OwnedComponents(form)) {
        const auto *button = qobject_cast<const BitmapButton *>(component);
        if (button && Tag(*button) == kFontKeepingTag) {
            WriteString(button->objectName());
            WriteFont(button->controlFont());
        }
    }
}

bool TZarnGetSet::LoadForm(QWidget &form)
{
    LoadControlValues(form);
    return LoadButtonFonts(form);
}

void TZarnGetSet::LoadControlValues(QWidget &form)
{
    // The marker that ends the loop is consumed, so the next read gives the first button name or
    // the second marker.
    for (QString record = ReadString(); !StartsWithMarker(record, kSectionMarker); record = ReadString())
        ApplyControlRecord(form, record);
}

bool TZarnGetSet::LoadButtonFonts(QWidget &form)
{
    for (QString name = ReadString(); !StartsWithMarker(name, kSectionMarker); name = ReadString()) {
        QObject *owner = FindOwnedComponent(form, name);
        // The font that follows the unknown name stays unread, so the position no longer fits the
        // sequence; false tells LoadApplicationForms to stop.
        if (!owner)
            return false;
        auto *button = qobject_cast<BitmapButton *>(owner);
        if (!button)
            ThrowInvalidClassTypecast();
        ControlFont font = button->controlFont();
        ReadFont(font);
        button->setControlFont(font);
    }
    return true;
}

TZarnAppSaveSet::TZarnAppSaveSet() : TZarnAppSaveSet(SettingsFileName()) {}

TZarnAppSaveSet::TZarnAppSaveSet(const QString &fileName) : TZarnAppSaveSet(CreateSettingsFile(fileName)) {}

// A braced list is evaluated in order: the file is named before it moves.
TZarnAppSaveSet::TZarnAppSaveSet(std::unique_ptr<QSaveFile> file) : TZarnAppSaveSet(SaveTarget{*file, std::move(file)}) {}

// Moving the stream passes on ownership but leaves the QSaveFile where it is, so target.file still
// refers to it. Commit needs that reference because commit() belongs to QSaveFile.
TZarnAppSaveSet::TZarnAppSaveSet(SaveTarget target) : TZarnSaveSet(std::move(target.stream)), file_(target.file)
{
    // If this raises, Commit is not reached, and QSaveFile drops its temporary file and leaves the
    // old settings in place.
    SaveApplicationForms();
    Commit();
}

void TZarnAppSaveSet::SaveApplicationForms()
{
    for (const QObject *component : ApplicationComponents()) {
        const QString name = component->objectName();
        // The reader finds forms by name, so an unnamed one is skipped before its start marker is
        // written.
        if (name.isEmpty())
            continue;
        WriteString(kFormStartMarker);
        WriteString(name);
        const auto *form = qobject_cast<const QWidget *>(component);
        if (!form)
            ThrowInvalidClassTypecast();
        SaveForm(*form);
    }
    WriteString(kEndMarker);
}

void TZarnAppSaveSet::Commit()
{
    // commit() also fails when an earlier write failed, so an incomplete file does not replace the
    // old one.
    if (!file_.commit())
        throw AppError(FileErrorMessage(kCannotCreateFile, file_.fileName(), file_.errorString()));
}

TZarnAppGetSet::TZarnAppGetSet() : TZarnAppGetSet(SettingsFileName()) {}

TZarnAppGetSet::TZarnAppGetSet(const QString &fileName) : TZarnGetSet(OpenSettingsFile(fileName))
{
    if (hasStream())
        LoadApplicationForms();
}

void TZarnAppGetSet::LoadApplicationForms()
{
    for (QString record = ReadString(); !StartsWithMarker(record, kEndMarker); record = ReadString()) {
        // A record that is no start marker is itself taken as the form name, so a file lacking
        // that line still reads.
        const QString formName = StartsWithMarker(record, kFormStartMarker) ? ReadString() : record;
        QObject *component = FindApplicationComponent(formName);
        // An unknown form ends the load, as its records are not skipped; forms later in the file
        // keep their present state.
        if (!component)
            return;
        auto *form = qobject_cast<QWidget *>(component);
        if (!form)
            ThrowInvalidClassTypecast();
        if (!LoadForm(*form))
            return;
    }
}

void StoreAppSettings(const QString &fileName)
{
    // Construction does the whole save, commit included; the object has no further use.
    const TZarnAppSaveSet store(fileName);
}

void RestoreAppSettings(const QString &fileName)
{
    const TZarnAppGetSet restore(fileName);
}

} // namespace velloran
