/*
 * Builds the sample forms and settings files that the tests work on, and reads and writes whole
 * files for them. The form builders create named widgets under one parent form, which owns them,
 * in an order the component tests rely on. RecordFile appends raw fields to one buffer, and its
 * methods return the object itself so that calls can be chained. StringRecords goes the other way
 * and splits such bytes back into values. File and format errors are thrown as std::runtime_error,
 * so a broken setup doesn't pass for a result.
 */
#include "TestForms.h"

#include "platform/properties/Components.h"
#include "settings/ControlState.h"
#include "settings/RecordStream.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QtEndian>

#include <stdexcept>

namespace velloran::test {

namespace {

// The parent must be a widget: qobject_cast yields null for any other object, and the new widget
// would then be a top-level one that nobody deletes.
template <typename Widget>
Widget *Make(QObject *parent, const char *name)
{
    auto *made = new Widget(qobject_cast<QWidget *>(parent));
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

void AppendInt32(QByteArray &bytes, std::int32_t value)
{
    char field[sizeof value];
    qToLittleEndian(value, field);
    bytes.append(field, sizeof field);
}

} // namespace

// The raw pointers in the result belong to the form and die with it. Moving the result is fine,
// since only the unique_ptr moves and the widgets stay where they are.
MainWindowForm BuildMainWindowForm()
{
    MainWindowForm built;
    built.form = std::make_unique<QWidget>();
    QWidget *form = built.form.get();
    form->setObjectName(kMainFormName);

    auto *groupBox1 = Make<QGroupBox>(form, "GroupBox1");
    built.edtdocFilename = Make<QLineEdit>(groupBox1, "edtdocFilename");
    Make<QPushButton>(groupBox1, "btnselword");
    auto *groupBox2 = Make<QGroupBox>(form, "GroupBox2");
    built.edtpdffileName = Make<QLineEdit>(groupBox2, "edtpdffileName");
    Make<QPushButton>(groupBox2, "btnsavepdf");
    Make<QPushButton>(form, "btnexp");
    Make<QPushButton>(form, "Button1");
    Make<QPushButton>(form, "btnexit");
    // Not a widget, so Make can't build it; the form still deletes it as its parent.
    auto *skinData = new QObject(form);
    skinData->setObjectName(QStringLiteral("SkinData1"));
    return built;
}

ControlsForm BuildControlsForm()
{
    ControlsForm built;
    built.form = std::make_unique<QWidget>();
    QWidget *form = built.form.get();
    form->setObjectName(kControlsFormName);

    auto *box = Make<QGroupBox>(form, "grpQuality");
    built.cboQuality = Make<QComboBox>(box, "cboQuality");
    built.cboQuality->addItems({QStringLiteral("draft"), QStringLiteral("normal"), QStringLiteral("print")});
    // Both radio buttons have the same parent, so Qt makes them exclusive: checking one unchecks
    // the other.
    built.rdoFast = Make<QRadioButton>(box, "rdoFast");
    built.rdoBest = Make<QRadioButton>(box, "rdoBest");
    built.chkOpenAfter = Make<QCheckBox>(form, "chkOpenAfter");
    built.spnSlides = Make<QSpinBox>(form, "spnSlides");
    // Raises the value from 0 to 1 at once, because a spin box keeps its value within its range.
    built.spnSlides->setRange(1, 10);
    built.btnTitleFont = Make<BitmapButton>(form, "btnTitleFont");
    SetTag(*built.btnTitleFont, kFontKeepingTag);
    built.btnPlainFont = Make<BitmapButton>(form, "btnPlainFont");
    return built;
}

RecordFile &RecordFile::string(QByteArrayView value)
{
    return rawText(EncodeRecordText(value));
}

RecordFile &RecordFile::strings(const QStringList &values)
{
    for (const QString &value : values)
        string(value.toUtf8());
    return *this;
}

RecordFile &RecordFile::rawText(QByteArrayView text)
{
    // The cast keeps the low 16 bits, so the text must not exceed 65535 bytes; 65536 would be
    // recorded as length 0.
    rawLength(std::uint16_t(text.size()));
    data_.append(text);
    return *this;
}

// Writes the length alone, which lets a test announce more text than it then supplies.
RecordFile &RecordFile::rawLength(std::uint16_t length)
{
    char field[sizeof length];
    qToLittleEndian(length, field);
    data_.append(field, sizeof field);
    return *this;
}

// Makes a complete record for a marker without a description; a full font record needs fontBody
// called right after it.
RecordFile &RecordFile::fontMarker(std::int32_t marker)
{
    AppendInt32(data_, marker);
    return *this;
}

RecordFile &RecordFile::fontBody(std::int32_t color, QByteArrayView logFont)
{
    AppendInt32(data_, color);
    data_.append(logFont);
    return *this;
}

RecordFile &RecordFile::bytes(QByteArrayView raw)
{
    data_.append(raw);
    return *this;
}

QStringList StringRecords(QByteArrayView file)
{
    QStringList values;
    // Takes one record off the front per round. For 04 00 "172E" the length is 4, the value "AB",
    // and the view moves on by 6 bytes. A zero length gives an empty value and still moves on by
    // 2, so the loop ends.
    while (!file.isEmpty()) {
        if (file.size() < 2)
            throw std::runtime_error("a string record's length cut off");
        const auto length = qFromLittleEndian<std::uint16_t>(file.data());
        if (file.size() < 2 + length)
            throw std::runtime_error("a string record's text cut off");
        values.append(QString::fromUtf8(DecodeRecordText(file.sliced(2, length))));
        file = file.sliced(2 + length);
    }
    return values;
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + fileName.toStdString());
    return file.readAll();
}

void WriteWholeFile(const QString &fileName, QByteArrayView bytes)
{
    QFile file(fileName);
    // A short write counts as a failure too. The file closes when the function returns, so the
    // bytes can then be read back through another QFile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

} // namespace velloran::test
