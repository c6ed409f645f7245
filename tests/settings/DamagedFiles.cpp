/*
 * Makes settings files to try the restore with: one valid file, and an endless supply of damaged
 * ones drawn from a single random engine. About half of the damaged files are the valid file with
 * some bytes changed, which mostly upsets lengths and markers. The others are strings of records
 * picked at random, which mostly upset the order and the meaning. The restore function feeds such
 * bytes to newly built forms and lets nothing but AppError pass as a refusal.
 */
#include "DamagedFiles.h"

#include "TestForms.h"

#include "platform/core/AppError.h"
#include "platform/properties/Components.h"
#include "settings/ControlState.h"
#include "settings/RecordStream.h"

#include <QtEndian>

#include <array>
#include <limits>

namespace velloran::test {

namespace {

const QByteArray kFormStart(28, '*');
const QByteArray kSection(18, '-');
const QByteArray kEnd(21, '|');

QByteArray TitleFontDescription()
{
    ControlFont font;
    font.font.setFamily(QStringLiteral("Noto Serif CJK SC"));
    font.font.setPixelSize(16);
    font.font.setBold(true);
    font.charset = 134;
    return LogFontBytes(font);
}

// Known names, one of them in other letter case, stand beside an unknown and an empty one, so that
// a file can get past the name lookup or fail at it.
const std::array kFormNames{QByteArray("Frmwordtopdf"), QByteArray("FRMOPTIONS"), QByteArray("FrmNothing"),
                            QByteArray("")};
// Names from both forms are mixed, so a record often names a component that the current form does
// not have.
const std::array kComponentNames{QByteArray("edtdocFilename"), QByteArray("edtpdffileName"),
                                 QByteArray("cboQuality"),     QByteArray("chkOpenAfter"),
                                 QByteArray("rdoFast"),        QByteArray("spnSlides"),
                                 QByteArray("btnTitleFont"),   QByteArray("btnPlainFont"),
                                 QByteArray("GroupBox1"),      QByteArray("SkinData1"),
                                 QByteArray("btnexp"),         QByteArray("nothing")};
const std::array kPropertyNames{QByteArray("Text"),  QByteArray("itemindex"), QByteArray("checked"),
                                QByteArray("Value"), QByteArray("Txt"),       QByteArray("")};
// The numbers lie at and beyond the limits of a 32-bit integer, and the other values include text
// that is neither number nor boolean, commas inside a value, bytes outside ASCII and a very long
// string.
const std::array kValues{QByteArray("D:\\Decks\\Quarterly.ppt"),
                         QByteArray("2"),
                         QByteArray("-1"),
                         QByteArray("2147483647"),
                         QByteArray("-2147483648"),
                         QByteArray("99999999999"),
                         QByteArray("True"),
                         QByteArray("false"),
                         QByteArray("maybe"),
                         QByteArray(""),
                         QByteArray("a,b,,c"),
                         QByteArray("\xE6\xBC\x94\xE7\xA4\xBA"),
                         QByteArray("\xFF\xFE\xC3"),
                         QByteArray(32767, 'x')};

} // namespace

QByteArray ValidSettingsFile()
{
    RecordFile file;
    file.string(kFormStart).string("Frmwordtopdf");
    file.string("edtdocFilename,Text,D:\\Decks\\Quarterly.ppt").string("edtpdffileName,Text,D:\\Decks\\x.ppt");
    file.string(kSection).string(kSection);
    file.string(kFormStart).string("FrmOptions");
    file.string("cboQuality,itemindex,1").string("rdoBest,checked,True").string("chkOpenAfter,checked,True");
    file.string("spnSlides,Value,4").string(kSection);
    // The font belongs between the two section marks of its form: first the button's name as a
    // string, then the marker and the body.
    file.string("btnTitleFont").fontMarker(kFontRecordMarker).fontBody(0x00336699, TitleFontDescription());
    file.string(kSection).string(kEnd);
    return file.data();
}

void RestoreUntrustedFile(QByteArrayView bytes, const QString &fileName)
{
    // Both forms are built anew for each file, so no value from an earlier one remains, and they
    // live until the restore is over.
    const MainWindowForm main = BuildMainWindowForm();
    const ControlsForm controls = BuildControlsForm();
    RegisterApplicationComponent(*main.form);
    RegisterApplicationComponent(*controls.form);
    WriteWholeFile(fileName, bytes);
    try {
        RestoreAppSettings(fileName);
    } catch (const AppError &) {
        // A damaged file may well be refused; only the way it is refused matters.
    }
}

DamagedFiles::DamagedFiles(unsigned seed) : random_(seed), valid_(ValidSettingsFile()) {}

QByteArray DamagedFiles::next()
{
    return below(2) == 0 ? mutatedBytes() : shuffledRecords();
}

// Gives 0 to bound - 1, so bound must be at least 1. All choices draw from the same engine, so
// adding or removing one draw changes the files that follow for the same seed.
int DamagedFiles::below(int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random_);
}

QByteArray DamagedFiles::mutatedBytes()
{
    QByteArray file = valid_;
    const int mutations = 1 + below(4);
    // Cutting at 0 empties the file, and the loop has to end then, because there is no position
    // left to draw.
    for (int m = 0; m < mutations && !file.isEmpty(); ++m) {
        const int at = below(int(file.size()));
        switch (below(6)) {
        case 0: // a flipped bit
            file[at] = char(file[at] ^ (1 << below(8)));
            break;
        case 1: // a byte overwritten
            file[at] = char(below(256));
            break;
        case 2: // cut off
            file.truncate(at);
            break;
        case 3: // bytes inserted
            file.insert(at, QByteArray(1 + below(8), char(below(256))));
            break;
        case 4: // a length field or a marker from nowhere
            // Both bytes are equal, so as a 16-bit length they read the same in either byte order.
            file.replace(at, 2, QByteArray(2, char(below(256))));
            break;
        default: // a stretch repeated elsewhere
            // The copied stretch has 1 to 80 bytes, fewer when the end of the file comes first.
            file.insert(below(int(file.size())), file.mid(at, 1 + below(80)));
            break;
        }
    }
    return file;
}

QByteArray DamagedFiles::shuffledRecords()
{
    RecordFile file;
    // From 0 to 23 records, so an empty file can come out as well.
    const int records = below(24);
    for (int r = 0; r < records; ++r) {
        switch (below(7)) {
        case 0:
            file.string(below(2) ? kFormStart : kFormStart.left(3));
            break;
        case 1:
            file.string(kFormNames[below(int(kFormNames.size()))]);
            break;
        case 2:
            file.string(below(2) ? kSection : kSection.left(3) + "x");
            break;
        case 3: {
            QByteArray record = kComponentNames[below(int(kComponentNames.size()))];
            record += ',' + kPropertyNames[below(int(kPropertyNames.size()))];
            // One time in eight the value and its comma are left out, which gives a record with a
            // single comma.
            if (below(8))
                record += ',' + kValues[below(int(kValues.size()))];
            file.string(record);
            break;
        }
        case 4: {
            QByteArray description = TitleFontDescription();
            description[below(int(description.size()))] = char(below(256));
            if (below(2)) {
                // Extreme heights for the first four bytes of the description. The smallest has no
                // positive counterpart in 32 bits, so code that negates it would overflow.
                const std::array heights{std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), 0, -1};
                qToLittleEndian(heights[below(int(heights.size()))], description.data());
            }
            // Three times in four the marker is the right one, so that most of the damaged
            // descriptions are read and not turned away at the marker.
            file.fontMarker(below(4) ? kFontRecordMarker : below(100)).fontBody(std::int32_t(random_()), description);
            break;
        }
        case 5:
            // The length can announce up to 65535 bytes but at most 15 follow, so a reader usually
            // runs into the next records or the end of the file.
            file.rawLength(std::uint16_t(random_())).bytes(QByteArray(below(16), char(below(256))));
            break;
        default:
            // Records may still follow this one, and a restore that gets here must leave them
            // unread.
            file.string(kEnd);
            break;
        }
    }
    return file.data();
}

} // namespace velloran::test
