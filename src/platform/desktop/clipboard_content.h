#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brovanthe::platform {

// A clipboard image as straight RGBA, 4 bytes a pixel, rows top to bottom.
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// What one read of the clipboard found: each part absent when the clipboard
// holds none or it could not be read.
struct ClipboardContent {
  std::optional<std::string> text;
  std::optional<ClipboardImage> image;
};

}  // namespace brovanthe::platform
