#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace brovanthe {

// A baseline JPEG file of RGBA pixels (alpha ignored), rows top to bottom with
// no padding; `rgba` holds at least width * height * 4 bytes.
Result<std::string> encode_jpeg_from_rgba(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                                          int quality);

}  // namespace brovanthe
