#pragma once

// Names and texts from outside the program (arguments, file names, the
// office's words) as a line or a message shows them: a control character
// would split a line or hide part of it, and bytes that are not UTF-8 would
// be shown, and written, as another name.

#include <QByteArrayView>
#include <QString>

namespace velloran {

// The bytes as UTF-8 text, with each control character and each byte that
// is not part of a valid UTF-8 sequence written out: \n, \r, \t, or \xNN.
QString ShownText(QByteArrayView bytes);
QString ShownText(const QString &text);

// Whether the bytes are valid UTF-8 throughout.
bool IsUtf8(QByteArrayView bytes);

// Raises AppError naming the first of the program's arguments (after its
// name) that is not valid UTF-8, shown escaped: Qt would decode it with
// replacement characters, and so name another file. Checked before Qt
// decodes them.
void RequireUtf8Arguments(int argc, const char *const *argv);

} // namespace velloran
