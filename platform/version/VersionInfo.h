#pragma once

// Reads the version information block (VersionResource.h) back from a program
// file: the ELF section kSectionName of any file named, parsed here from the
// section headers, so that no tool and no loader is involved. A damaged or
// hostile file gives "no version information", never a crash.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velloran::version {

inline constexpr char kSectionName[] = ".velloran_version";

// Larger sections are taken as damage: the block is a few hundred bytes.
inline constexpr std::uint32_t kMaxVersionInfoSize = 64 * 1024;

// Bytes of the file's version information block; 0 when the file cannot be
// read, is no ELF file or has no such section.
std::uint32_t GetFileVersionInfoSize(const QString &fileName);

// Copies the block into buffer (at most buffer.size() bytes; zeros fill the
// rest). False when the block cannot be read.
bool GetFileVersionInfo(const QString &fileName, std::span<std::byte> buffer);

// The value at subBlock, a path of keys separated by "\" such as
// "\StringFileInfo\080403A8\FileVersion"; "\" alone is the fixed part. Keys
// compare without regard to ASCII case. A text value includes its zero byte.
// Empty when the path is missing or the block is malformed.
std::optional<std::span<const std::byte>> VerQueryValue(std::span<const std::byte> block,
                                                        std::string_view subBlock);

} // namespace velloran::version
