#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"

namespace brovanthe {

// A square icon image: straight (not premultiplied) RGBA, 4 bytes a pixel,
// rows top to bottom; the pixel in column j of row i starts at byte (i * width + j) * 4.
struct IconBitmap {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The largest side drawn: beyond it the byte count no longer fits in 32 bits.
inline constexpr std::uint32_t kLargestIconSide = 32767;

// The window icon, drawn in code on a 64 x 64 design grid and scaled to `size`
// pixels a side (at least 32). Pure: reads nothing and keeps nothing. Fails
// only for a size above kLargestIconSide.
Result<IconBitmap> draw_app_icon(bool alternate, std::uint32_t size);

}  // namespace brovanthe
