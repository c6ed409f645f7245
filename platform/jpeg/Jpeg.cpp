#include "platform/jpeg/Jpeg.h"

#include "platform/core/AppError.h"
#include "platform/core/SystemErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <stdio.h> // POSIX rename, which replaces the target in one step

// jpeglib.h relies on FILE and size_t being declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace velloran::jpeg {

namespace {

const QString kReadFailed = QStringLiteral("读取图片文件%s失败：");
const QString kWriteFailed = QStringLiteral("写入图片文件%s失败：");
const QString kImageTooLarge = QStringLiteral("图片太大，内存不足");

// libjpeg's standard colour layout for 8-bit RGB, the same bytes as Format_RGB888.
constexpr int kRgbComponents = 3;
constexpr std::size_t kOutputChunkBytes = 16 * 1024;
// What a new file gets; a replaced file keeps its own.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QString kTemporarySuffix = QStringLiteral(".XXXXXX");

QString systemError()
{
    return SystemErrorText(errno);
}

// libjpeg reports through this; error_exit jumps back to the setjmp of the
// function that made the libjpeg call, whose frame holds only trivially
// destructible objects, so the jump skips no destructor.
struct ErrorManager {
    jpeg_error_mgr pub; // first: libjpeg sees only this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jumpOnError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning means damaged data (a truncated file, a corrupt segment): libjpeg
// would go on with grey filler, but a damaged slide must not pass as good.
void jumpOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        jumpOnError(info);
}

void useErrorManager(ErrorManager &errors, jpeg_error_mgr *&slot)
{
    slot = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpOnError;
    errors.pub.emit_message = jumpOnWarning;
    errors.message[0] = '\0';
}

QString libjpegMessage(const ErrorManager &errors)
{
    return QString::fromLocal8Bit(errors.message);
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class Decompressor {
public:
    Decompressor() { useErrorManager(errors, info.err); }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;

    jpeg_decompress_struct info {};
    ErrorManager errors {};
};

enum class Outcome { Done, JpegFailed, OutOfMemory };

// Every libjpeg call of one decoding (see ErrorManager).
Outcome decode(Decompressor &decoder, std::FILE *file, QImage &image)
{
    jpeg_decompress_struct &info = decoder.info;
    if (setjmp(decoder.errors.jump))
        return Outcome::JpegFailed;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    if (image.isNull())
        return Outcome::OutOfMemory;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return Outcome::Done;
}

// Writes a file beside the target under a temporary name and renames it over
// the target only when complete, so a failure never leaves a half file. Unlike
// QSaveFile it does not wait for the disk: the pictures are the intermediate
// files of one job, and the sync took ten times as long as the encoding.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString &target)
        : target_(target), temporary_(target + kTemporarySuffix)
    {
    }

    bool open() { return temporary_.open(); }
    QFileDevice &device() { return temporary_; }
    QString errorString() const { return temporary_.errorString(); }

    // Empty when the target was replaced, else the reason why not.
    QString commit()
    {
        temporary_.close();
        if (temporary_.error() != QFileDevice::NoError)
            return temporary_.errorString();
        const QFileInfo existing(target_);
        temporary_.setPermissions(existing.exists() ? existing.permissions() : kNewFilePermissions);
        if (::rename(QFile::encodeName(temporary_.fileName()).constData(),
                     QFile::encodeName(target_).constData()) != 0)
            return systemError();
        temporary_.setAutoRemove(false);
        return {};
    }

private:
    const QString target_;
    QTemporaryFile temporary_; // removed unless committed
};

// Streams libjpeg's output into the file in chunks; a failed write
// becomes libjpeg's own write error, so it leaves through the same jump.
struct FileDestination {
    jpeg_destination_mgr pub; // first: libjpeg sees only this part
    QFileDevice *file;
    std::array<JOCTET, kOutputChunkBytes> chunk;
};

FileDestination &destinationOf(j_compress_ptr info)
{
    return *reinterpret_cast<FileDestination *>(info->dest);
}

void startChunk(j_compress_ptr info)
{
    FileDestination &destination = destinationOf(info);
    destination.pub.next_output_byte = destination.chunk.data();
    destination.pub.free_in_buffer = destination.chunk.size();
}

void writeBytes(j_compress_ptr info, std::size_t count)
{
    FileDestination &destination = destinationOf(info);
    const auto *bytes = reinterpret_cast<const char *>(destination.chunk.data());
    if (destination.file->write(bytes, static_cast<qint64>(count)) != static_cast<qint64>(count))
        ERREXIT(info, JERR_FILE_WRITE);
}

boolean writeFullChunk(j_compress_ptr info)
{
    writeBytes(info, kOutputChunkBytes);
    startChunk(info);
    return TRUE;
}

void writeLastChunk(j_compress_ptr info)
{
    writeBytes(info, kOutputChunkBytes - destinationOf(info).pub.free_in_buffer);
}

class Compressor {
public:
    explicit Compressor(QFileDevice &file)
    {
        useErrorManager(errors, info.err);
        destination.pub.init_destination = startChunk;
        destination.pub.empty_output_buffer = writeFullChunk;
        destination.pub.term_destination = writeLastChunk;
        destination.file = &file;
    }
    ~Compressor() { jpeg_destroy_compress(&info); }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    jpeg_compress_struct info {};
    ErrorManager errors {};
    FileDestination destination {};
};

// Every libjpeg call of one encoding (see ErrorManager).
bool encode(Compressor &encoder, const QImage &rgb, int quality)
{
    jpeg_compress_struct &info = encoder.info;
    if (setjmp(encoder.errors.jump))
        return false;
    jpeg_create_compress(&info);
    info.dest = &encoder.destination.pub;
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = kRgbComponents;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the row; its interface just lacks the const.
        auto row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// The header's libjpeg calls (see ErrorManager); false when they failed.
bool readFrame(Decompressor &decoder, const QByteArray &data, JpegFrame &frame)
{
    jpeg_decompress_struct &info = decoder.info;
    if (setjmp(decoder.errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    frame = {static_cast<int>(info.image_width), static_cast<int>(info.image_height), info.num_components};
    return true;
}

} // namespace

QImage ReadJpegFile(const QString &fileName)
{
    const FileHandle file(std::fopen(QFile::encodeName(fileName).constData(), "rb"));
    if (!file)
        throw AppError(formatMessage(kReadFailed, fileName) + systemError());

    Decompressor decoder;
    QImage image;
    switch (decode(decoder, file.get(), image)) {
    case Outcome::Done:
        return image;
    case Outcome::OutOfMemory:
        throw AppError(formatMessage(kReadFailed, fileName) + kImageTooLarge);
    case Outcome::JpegFailed:
        break;
    }
    throw AppError(formatMessage(kReadFailed, fileName) + libjpegMessage(decoder.errors));
}

JpegFrame ReadJpegFrame(const QByteArray &data, const QString &fileName)
{
    Decompressor decoder;
    JpegFrame frame;
    if (readFrame(decoder, data, frame))
        return frame;
    throw AppError(formatMessage(kReadFailed, fileName) + libjpegMessage(decoder.errors));
}

void WriteJpegFile(const QImage &image, const QString &fileName, int quality)
{
    ReplacingFile file(fileName);
    if (!file.open())
        throw AppError(formatMessage(kWriteFailed, fileName) + file.errorString());

    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Compressor encoder(file.device());
    if (!encode(encoder, rgb, quality))
        throw AppError(formatMessage(kWriteFailed, fileName) + libjpegMessage(encoder.errors));
    if (const QString failure = file.commit(); !failure.isEmpty())
        throw AppError(formatMessage(kWriteFailed, fileName) + failure);
}

} // namespace velloran::jpeg
