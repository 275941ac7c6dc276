#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brovanthe::platform {

// 8-bit pixels of 3 (RGB) or 4 (RGBA) channels in rows `row_stride` bytes apart
// as tight RGBA, width * 4 bytes a row; RGB gets an opaque alpha. The last row
// need not be padded. None for another channel count or a stride shorter than a row.
std::optional<std::vector<std::uint8_t>> tight_rgba(const std::uint8_t* pixels, std::size_t width,
                                                    std::size_t height, std::size_t row_stride, int channels);

}  // namespace brovanthe::platform
