#include "util/FileDialogs.h"

#include "util/Files.h"

#include <QFileDialog>
#include <QStringList>

namespace velloran {
namespace {

constexpr QChar kFilterSeparator = QLatin1Char('|');
constexpr QChar kVclPatternSeparator = QLatin1Char(';');
constexpr char kQtFilterSeparator[] = ";;";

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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList globs = parts[i + 1].split(kVclPatternSeparator, Qt::SkipEmptyParts);
        entries << parts[i] + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QLatin1String(kQtFilterSeparator));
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

void BrowseSaveFile(QLineEdit &edit, const QString &filter, const QString &ext)
{
    QFileDialog dialog;
    PrepareDialog(dialog, QFileDialog::AcceptSave, edit, filter);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString chosen = RunDialog(dialog);
    if (chosen.isEmpty())
        return;
    edit.setText(ext.isEmpty() ? chosen : ChangeFileExt(chosen, ext));
}

} // namespace velloran
