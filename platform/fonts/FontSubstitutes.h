#pragma once

// The families that decks name but few Linux machines have, and the installed
// families that stand in for them. The fontconfig aliases this program
// brings are made from this table, and a deck's family counts as matched
// when fontconfig draws it with itself or with a family it is bound to.

#include <array>
#include <cstddef>

namespace velloran::fonts {

inline constexpr std::size_t kMaxSubstitutes = 2;

// In order of preference, the first installed one drawing; unused places
// are null.
using Substitutes = std::array<const char *, kMaxSubstitutes>;

struct FontSubstitute {
    const char *family;
    Substitutes substitutes;
};

inline constexpr Substitutes kSongFaces{"AR PL SungtiL GB", "Noto Serif CJK SC"};
inline constexpr Substitutes kHeiFaces{"Noto Sans CJK SC"};
inline constexpr Substitutes kKaiFaces{"AR PL KaitiM GB", "AR PL UKai CN"};

// The metric-compatible families draw a line exactly as long as the original
// does. Calibri Light has no free twin: Carlito is the nearest. The Chinese
// families have no metric twin at all: each gets the faces of its own kind,
// a Song face for 宋体 and 仿宋, a Hei (sans) face for 黑体 and 微软雅黑, a
// Kai face for 楷体.
inline constexpr auto kFontSubstitutes = std::to_array<FontSubstitute>({
    {"Calibri", {"Carlito"}},
    {"Calibri Light", {"Carlito"}},
    {"Cambria", {"Caladea"}},
    {"Arial", {"Liberation Sans"}},
    {"Times New Roman", {"Liberation Serif"}},
    {"Courier New", {"Liberation Mono"}},
    {"宋体", kSongFaces},
    {"SimSun", kSongFaces},
    {"新宋体", kSongFaces},
    {"NSimSun", kSongFaces},
    {"仿宋", kSongFaces},
    {"FangSong", kSongFaces},
    {"仿宋_GB2312", kSongFaces},
    {"FangSong_GB2312", kSongFaces},
    {"微软雅黑", kHeiFaces},
    {"Microsoft YaHei", kHeiFaces},
    {"Microsoft YaHei UI", kHeiFaces},
    {"黑体", kHeiFaces},
    {"SimHei", kHeiFaces},
    {"等线", kHeiFaces},
    {"DengXian", kHeiFaces},
    {"楷体", kKaiFaces},
    {"KaiTi", kKaiFaces},
    {"楷体_GB2312", kKaiFaces},
    {"KaiTi_GB2312", kKaiFaces},
});

} // namespace velloran::fonts
