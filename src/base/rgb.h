#pragma once

#include <array>
#include <cstdint>

namespace brovanthe {

// Red, green, blue.
using Rgb = std::array<std::uint8_t, 3>;

}  // namespace brovanthe
