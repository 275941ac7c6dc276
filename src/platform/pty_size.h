#pragma once

#include <cstdint>

namespace brovanthe::platform {

// A pty's window size in character cells; the kernel keeps each in 16 bits.
struct PtySize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;

  bool operator==(const PtySize&) const = default;
};

}  // namespace brovanthe::platform
