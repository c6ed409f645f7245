#pragma once

#include "platform/properties/BitmapButton.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace velloran::test {

inline const QString kMainFormName = QStringLiteral("Frmwordtopdf");

// A form laid out like the main window: the same components, created in the
// same order, with the same names.
struct MainWindowForm {
    std::unique_ptr<QWidget> form;
    QLineEdit *edtdocFilename = nullptr;
    QLineEdit *edtpdffileName = nullptr;
};
MainWindowForm BuildMainWindowForm();

// A form with a component of every kind the settings file keeps.
struct ControlsForm {
    std::unique_ptr<QWidget> form;
    QComboBox *cboQuality = nullptr;
    QCheckBox *chkOpenAfter = nullptr;
    QRadioButton *rdoFast = nullptr;
    QRadioButton *rdoBest = nullptr;
    QSpinBox *spnSlides = nullptr;
    BitmapButton *btnTitleFont = nullptr; // tag 89: its font is kept
    BitmapButton *btnPlainFont = nullptr; // no tag
};
inline const QString kControlsFormName = QStringLiteral("FrmOptions");
ControlsForm BuildControlsForm();

// Builds settings files byte by byte, independently of the writer under test.
class RecordFile {
public:
    // A string record holding value, scrambled with the record key.
    RecordFile &string(QByteArrayView value);
    RecordFile &strings(const QStringList &values);
    // A string record whose text is taken as it stands.
    RecordFile &rawText(QByteArrayView text);
    RecordFile &rawLength(std::uint16_t length);
    RecordFile &fontMarker(std::int32_t marker);
    RecordFile &fontBody(std::int32_t color, QByteArrayView logFont);
    RecordFile &bytes(QByteArrayView raw);

    const QByteArray &data() const { return data_; }

private:
    QByteArray data_;
};

// The values of a file made of string records only.
QStringList StringRecords(QByteArrayView file);

QByteArray ReadWholeFile(const QString &fileName);
void WriteWholeFile(const QString &fileName, QByteArrayView bytes);

} // namespace velloran::test
