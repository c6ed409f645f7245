#pragma once

// The formats an output may be written in, chosen by the ending of its name
// in any case of letters: each with the office's filter that writes it, or
// none when the program writes it itself, and its entry in the save dialog.
// A name without an ending is written in the first.

#include <QFileInfo>
#include <QString>

#include <array>

namespace velloran {

enum class OutputFormat { PowerPoint97, PowerPoint2007, OpenDocument, PicturePdf };

struct OutputType {
    const char *ending;
    OutputFormat format;
    const char *officeFilter; // none: the program writes it itself
    const char *dialogEntry;  // "description|pattern", as the save dialog's filter takes it
};

inline constexpr std::array kOutputTypes{
    OutputType{".ppt", OutputFormat::PowerPoint97, "MS PowerPoint 97", "*.ppt|*.ppt"},
    OutputType{".pptx", OutputFormat::PowerPoint2007, "Impress MS PowerPoint 2007 XML", "PowerPoint 演示文稿|*.pptx"},
    OutputType{".odp", OutputFormat::OpenDocument, "impress8", "OpenDocument 演示文稿|*.odp"},
    OutputType{".pdf", OutputFormat::PicturePdf, nullptr, "PDF 文档|*.pdf"},
};

inline constexpr const OutputType &kDefaultOutputType = kOutputTypes.front();

// The type that the name's ending chooses; none for an ending of no type.
inline const OutputType *outputTypeOf(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().isEmpty())
        return &kDefaultOutputType;
    for (const OutputType &type : kOutputTypes) {
        if (fileName.endsWith(QLatin1String(type.ending), Qt::CaseInsensitive))
            return &type;
    }
    return nullptr;
}

} // namespace velloran
