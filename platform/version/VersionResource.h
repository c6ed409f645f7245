#pragma once

// The version information block that the build embeds in every program file,
// and its encoder.
//
// Byte format (all integers little-endian, no padding). The block is one node;
// a node is
//
//   u32  size        bytes of the whole node, its children included
//   u32  valueSize   bytes of the value
//   u16  valueType   0 binary, 1 text (UTF-8; valueSize counts its zero byte)
//   u16  keySize     bytes of the key, its zero byte included
//   key              UTF-8, zero-terminated
//   value
//   children         nodes, back to back, up to the end of the node
//
// The tree:
//
//   "VELLORAN_VERSION_INFO"    value: the fixed part, binary (below)
//     "StringFileInfo"
//       "080403A8"             one node per string table: language, code page
//         "FileVersion"        value: text; one node per string
//         ...
//     "VarFileInfo"
//       "Translation"          value: u16 language, u16 code page, per entry
//
// The fixed part: u32 signature kFixedSignature, u32 format kFormatVersion,
// u16[4] file version (major, minor, patch, build), u16[4] product version,
// u32 file flags mask, u32 file flags, u32 operating system, u32 file type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velloran::version {

inline constexpr std::string_view kRootKey = "VELLORAN_VERSION_INFO";
inline constexpr std::string_view kStringFileInfoKey = "StringFileInfo";
inline constexpr std::string_view kVarFileInfoKey = "VarFileInfo";
inline constexpr std::string_view kTranslationKey = "Translation";

inline constexpr std::uint32_t kFixedSignature = 0x564C5649; // "VLVI"
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::uint32_t kFileOsLinux = 0x0005'0000;
inline constexpr std::uint32_t kFileTypeApplication = 1;

inline constexpr std::size_t kNodeHeaderSize = 12;
inline constexpr std::size_t kFixedPartSize = 4 + 4 + 8 + 8 + 4 * 4;

enum class ValueType : std::uint16_t { Binary = 0, Text = 1 };

struct VersionNumber {
    std::uint16_t major = 0, minor = 0, patch = 0, build = 0;
};

struct FixedFileInfo {
    VersionNumber fileVersion;
    VersionNumber productVersion;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = kFileOsLinux;
    std::uint32_t fileType = kFileTypeApplication;
};

struct VersionString {
    std::string_view key;
    std::string_view value;
};

struct StringTable {
    std::string_view key; // language and code page in hex, e.g. "080403A8"
    std::span<const VersionString> strings;
};

struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};

struct VersionResource {
    FixedFileInfo fixed;
    std::span<const StringTable> stringTables;
    std::span<const Translation> translations;
};

namespace detail {

constexpr std::size_t nodeSize(std::string_view key, std::size_t valueSize, std::size_t childrenSize)
{
    return kNodeHeaderSize + key.size() + 1 + valueSize + childrenSize;
}

constexpr std::size_t stringTableSize(const StringTable &table)
{
    std::size_t children = 0;
    for (const VersionString &s : table.strings)
        children += nodeSize(s.key, s.value.size() + 1, 0);
    return nodeSize(table.key, 0, children);
}

constexpr std::size_t stringFileInfoSize(const VersionResource &resource)
{
    std::size_t children = 0;
    for (const StringTable &table : resource.stringTables)
        children += stringTableSize(table);
    return nodeSize(kStringFileInfoKey, 0, children);
}

constexpr std::size_t varFileInfoSize(const VersionResource &resource)
{
    return nodeSize(kVarFileInfoKey, 0,
                    nodeSize(kTranslationKey, resource.translations.size() * 4, 0));
}

// Appends bytes to a fixed-size output, front to back.
class Writer {
public:
    constexpr explicit Writer(std::span<unsigned char> out) : out_(out) {}

    constexpr void u16(std::uint16_t v)
    {
        byte(v & 0xFF);
        byte(v >> 8);
    }
    constexpr void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    constexpr void text(std::string_view s)
    {
        for (const char c : s)
            byte(static_cast<unsigned char>(c));
        byte(0);
    }
    constexpr void version(const VersionNumber &v)
    {
        u16(v.major);
        u16(v.minor);
        u16(v.patch);
        u16(v.build);
    }
    constexpr void nodeHeader(std::size_t size, std::size_t valueSize, ValueType type, std::string_view key)
    {
        u32(static_cast<std::uint32_t>(size));
        u32(static_cast<std::uint32_t>(valueSize));
        u16(static_cast<std::uint16_t>(type));
        u16(static_cast<std::uint16_t>(key.size() + 1));
        text(key);
    }
    constexpr std::size_t written() const { return pos_; }

private:
    constexpr void byte(unsigned char b) { out_[pos_++] = b; }

    std::span<unsigned char> out_;
    std::size_t pos_ = 0;
};

} // namespace detail

// Bytes of the encoded block.
constexpr std::size_t encodedSize(const VersionResource &resource)
{
    return detail::nodeSize(kRootKey, kFixedPartSize,
                            detail::stringFileInfoSize(resource) + detail::varFileInfoSize(resource));
}

// Writes the block into out, which holds exactly encodedSize(resource) bytes.
constexpr void encodeInto(const VersionResource &resource, std::span<unsigned char> out)
{
    detail::Writer w(out);
    w.nodeHeader(encodedSize(resource), kFixedPartSize, ValueType::Binary, kRootKey);
    w.u32(kFixedSignature);
    w.u32(kFormatVersion);
    w.version(resource.fixed.fileVersion);
    w.version(resource.fixed.productVersion);
    w.u32(resource.fixed.fileFlagsMask);
    w.u32(resource.fixed.fileFlags);
    w.u32(resource.fixed.fileOs);
    w.u32(resource.fixed.fileType);

    w.nodeHeader(detail::stringFileInfoSize(resource), 0, ValueType::Binary, kStringFileInfoKey);
    for (const StringTable &table : resource.stringTables) {
        w.nodeHeader(detail::stringTableSize(table), 0, ValueType::Binary, table.key);
        for (const VersionString &s : table.strings) {
            w.nodeHeader(detail::nodeSize(s.key, s.value.size() + 1, 0), s.value.size() + 1, ValueType::Text, s.key);
            w.text(s.value);
        }
    }

    w.nodeHeader(detail::varFileInfoSize(resource), 0, ValueType::Binary, kVarFileInfoKey);
    w.nodeHeader(detail::nodeSize(kTranslationKey, resource.translations.size() * 4, 0),
                 resource.translations.size() * 4, ValueType::Binary, kTranslationKey);
    for (const Translation &t : resource.translations) {
        w.u16(t.language);
        w.u16(t.codePage);
    }
}

// The block as an array, for embedding at compile time.
template <std::size_t N>
constexpr std::array<unsigned char, N> encodeToArray(const VersionResource &resource)
{
    std::array<unsigned char, N> out{};
    encodeInto(resource, out);
    return out;
}

// The block at run time.
inline std::vector<unsigned char> encode(const VersionResource &resource)
{
    std::vector<unsigned char> out(encodedSize(resource));
    encodeInto(resource, out);
    return out;
}

} // namespace velloran::version
