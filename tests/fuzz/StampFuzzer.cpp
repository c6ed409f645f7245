// Feeds damaged slide pictures to the stamping: every input must either be
// stamped or raise AppError, with no crash, leak or sanitizer report.
#include "convert/SlideImage.h"
#include "platform/core/AppError.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// libjpeg allocates by the declared size before it reads any pixel; beyond a
// few megapixels the run measures the machine's memory, not the code.
constexpr std::int64_t kMaxDeclaredPixels = 4 * 1024 * 1024;

int argumentCount = 1;
char programName[] = "stamp_fuzzer";
char *arguments[] = {programName, nullptr};

// Made before the application, which otherwise makes its runtime folder in
// the system's temporary folder, where it would stay.
std::unique_ptr<velloran::test::TestHome> home;
std::unique_ptr<QGuiApplication> application;
std::unique_ptr<QTemporaryDir> folder;

bool isFrameMarker(std::uint8_t marker)
{
    // SOF0 to SOF15, less DHT, JPG and DAC, which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The largest picture any frame header in the data declares.
std::int64_t largestDeclaredPixels(const std::uint8_t *data, std::size_t size)
{
    std::int64_t largest = 0;
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] == 0xFF && isFrameMarker(data[i + 1])) {
            const std::int64_t height = (data[i + 5] << 8) | data[i + 6];
            const std::int64_t width = (data[i + 7] << 8) | data[i + 8];
            largest = std::max(largest, height * width);
        }
    }
    return largest;
}

// libFuzzer ends with exit(): the application must go before Qt's own
// globals do, which a handler registered after them ensures.
void releaseAtExit()
{
    folder.reset();
    application.reset();
    home.reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    home = std::make_unique<velloran::test::TestHome>();
    application = std::make_unique<QGuiApplication>(argumentCount, arguments);
    folder = std::make_unique<QTemporaryDir>();
    std::atexit(releaseAtExit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (largestDeclaredPixels(data, size) > kMaxDeclaredPixels)
        return -1;
    const QString name = folder->filePath(QStringLiteral("幻灯片1.jpg"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        velloran::StampSlideImage(name);
    } catch (const velloran::AppError &) {
    }
    return 0;
}
