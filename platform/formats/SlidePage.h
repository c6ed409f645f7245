#pragma once

// The page of a new presentation, 4:3 as in the classic presentation
// programs (1/100 mm): the office gives it to every deck it makes, and a 4:3
// source keeps it, so that 800 x 600 pictures fill it undistorted.

namespace velloran {

inline constexpr int kClassicPageWidth = 25400;
inline constexpr int kClassicPageHeight = 19050;

} // namespace velloran
