#pragma once

// The open and save dialogs behind the browse buttons: each puts the chosen
// name into an edit box and leaves the box alone when cancelled.

#include <QLineEdit>
#include <QString>

namespace velloran {

// A filter in the form "description|pattern|description|pattern...", where a
// pattern may list several globs separated by ";", as Qt's name filters
// ("description (pattern pattern)" entries joined by ";;").
QString QtNameFilters(const QString &filter);

// The extension, with its dot, that the filter entry's first glob names
// ("*.pptx" gives ".pptx"); empty for an entry such as "*" that names none.
QString NameFilterExtension(const QString &qtNameFilter);

// Opens the open dialog on the box's text; true when the user chose a file,
// whose full path then stands in the box. Neither the file nor its folder has
// to exist.
bool BrowseOpenFile(QLineEdit &edit, const QString &filter);

// Opens the save dialog on the box's text, with the filter entry of the
// text's extension chosen (the first entry when none has it); on confirmation
// the box gets the full path chosen, and true is returned. A name that ends
// in an extension one of the entries names keeps it, as typed; any other name
// gets the extension of the entry then chosen, if that entry names one. The
// dialog neither asks before overwriting (the conversion asks) nor adds an
// extension of its own.
bool BrowseSaveFile(QLineEdit &edit, const QString &filter);

} // namespace velloran
