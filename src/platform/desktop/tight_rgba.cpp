/*
 * Copies pixel rows one by one into a packed RGBA buffer, after checking that the channel count
 * and stride can hold them.
 */
#include "platform/desktop/tight_rgba.h"

namespace brovanthe::platform {

std::optional<std::vector<std::uint8_t>> tight_rgba(const std::uint8_t* pixels, std::size_t width,
                                                    std::size_t height, std::size_t row_stride,
                                                    int channels) {
  if (channels != 3 && channels != 4) return std::nullopt;
  const auto step = static_cast<std::size_t>(channels);
  if (row_stride < width * step) return std::nullopt;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(width * height * 4);
  for (std::size_t row = 0; row < height; ++row) {
    // Each row starts from its own stride, which skips padding: 5 RGB pixels fill 15 bytes, so
    // with a stride of 16 the second row starts at byte 16.
    const std::uint8_t* source = pixels + row * row_stride;
    for (std::size_t column = 0; column < width; ++column, source += step) {
      rgba.insert(rgba.end(), source, source + 3);
      rgba.push_back(channels == 4 ? source[3] : 0xFF);
    }
  }
  return rgba;
}

}  // namespace brovanthe::platform
