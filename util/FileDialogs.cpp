#include "util/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace velloran {
namespace {

constexpr QChar kFilterSeparator = QLatin1Char('|');
constexpr QChar kVclPatternSeparator = QLatin1Char(';');
constexpr char kQtFilterSeparator[] = ";;";
constexpr QChar kGlobsOpen = QLatin1Char('(');
constexpr QChar kGlobsClose = QLatin1Char(')');
constexpr QChar kGlobSeparator = QLatin1Char(' ');
constexpr char kExtensionGlobPrefix[] = "*.";
constexpr char kWildcards[] = "*?[";

// The filter entry whose first glob names the text's extension, else the first.
QString NameFilterFor(const QStringList &entries, const QString &text)
{
    for (const QString &entry : entries) {
        const QString ext = NameFilterExtension(entry);
        // Case is ignored, so "A.PPTX" selects an entry that starts with "*.pptx". Entries without
        // a fixed extension are passed over, as every text ends with an empty string.
        if (!ext.isEmpty() && text.endsWith(ext, Qt::CaseInsensitive))
            return entry;
    }
    return entries.value(0);
}

// The name as typed when it ends in an extension that an entry names, else
// with the chosen entry's extension added: "talk.v2" is a name, not a type.
QString WithTypeExtension(const QString &name, const QString &chosenExtension, const QStringList &entries)
{
    const bool typed = std::any_of(entries.begin(), entries.end(), [&name](const QString &entry) {
        const QString ext = NameFilterExtension(entry);
        return !ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive);
    });
    return typed ? name : name + chosenExtension;
}

// Preset with the filter and the box's text, with no owner, so that it is
// modal for the whole application. Any name may be typed.
void PrepareDialog(QFileDialog &dialog, QFileDialog::AcceptMode mode, const QLineEdit &edit, const QString &filter)
{
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtNameFilters(filter));
    dialog.selectFile(edit.text());
}

// The full path the user confirmed; empty when the dialog was cancelled.
QString RunDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString QtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(kFilterSeparator);
    QStringList entries;
    // Steps through description and pattern pairs: "Word|*.doc;*.docx" becomes "Word (*.doc
    // *.docx)". A last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList globs = parts[i + 1].split(kVclPatternSeparator, Qt::SkipEmptyParts);
        entries << parts[i] + kGlobSeparator + kGlobsOpen + globs.join(kGlobSeparator) + kGlobsClose;
    }
    return entries.join(QLatin1String(kQtFilterSeparator));
}

QString NameFilterExtension(const QString &qtNameFilter)
{
    // Searches from the end, so that parentheses within the description do no harm.
    const qsizetype open = qtNameFilter.lastIndexOf(kGlobsOpen);
    const qsizetype close = qtNameFilter.lastIndexOf(kGlobsClose);
    if (open < 0 || close < open)
        return {};
    const QString glob = qtNameFilter.mid(open + 1, close - open - 1).section(kGlobSeparator, 0, 0);
    // The array's size counts the terminating zero, which leaves 2 for "*.".
    const qsizetype prefix = qsizetype(std::size(kExtensionGlobPrefix) - 1);
    if (!glob.startsWith(QLatin1String(kExtensionGlobPrefix)) || glob.size() == prefix)
        return {};
    // Starts one character before the prefix ends, to keep the dot: "*.doc" gives ".doc". For
    // "*.*" this is ".*", which the wildcard check below turns down.
    const QString ext = glob.mid(prefix - 1);
    for (const char wildcard : std::string_view(kWildcards))
        if (ext.contains(QLatin1Char(wildcard)))
            return {};
    return ext;
}

bool BrowseOpenFile(QLineEdit &edit, const QString &filter)
{
    QFileDialog dialog;
    PrepareDialog(dialog, QFileDialog::AcceptOpen, edit, filter);
    const QString chosen = RunDialog(dialog);
    if (chosen.isEmpty())
        return false;
    edit.setText(chosen);
    return true;
}

bool BrowseSaveFile(QLineEdit &edit, const QString &filter)
{
    QFileDialog dialog;
    PrepareDialog(dialog, QFileDialog::AcceptSave, edit, filter);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectNameFilter(NameFilterFor(dialog.nameFilters(), edit.text()));
    const QString chosen = RunDialog(dialog);
    if (chosen.isEmpty())
        return false;
    edit.setText(WithTypeExtension(chosen, NameFilterExtension(dialog.selectedNameFilter()), dialog.nameFilters()));
    return true;
}

} // namespace velloran
