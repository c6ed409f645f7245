#pragma once

// What the program's own version information says besides its version
// number, which comes from the build (CMake's project version).

#include <cstdint>
#include <string_view>

namespace velloran::version {

inline constexpr std::string_view kProductName = "Velloran";
inline constexpr std::string_view kPublisher = "Velloran Software";

// The one string table: Chinese (PRC), code page 936. The window's caption
// reads its "FileVersion", so table and query share this key.
inline constexpr std::string_view kProgramStringTable = "080403A8";
inline constexpr std::uint16_t kProgramLanguage = 0x0804;
inline constexpr std::uint16_t kProgramCodePage = 0x03A8;

} // namespace velloran::version
