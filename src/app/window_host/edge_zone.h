#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop/window_cursor.h"

namespace brovanthe {

struct PhysicalSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Where a page position lies on the window's resize border.
struct EdgeZone {
  // The frame hit-test code (10 to 17) of the side or corner; none inside the window
  // and where opposite sides meet (a window narrower or lower than two borders).
  std::optional<int> hit_test_code;
  platform::WindowCursor cursor = platform::WindowCursor::Arrow;

  bool operator==(const EdgeZone&) const = default;
};

// The zone of the page position (x, y) in CSS pixels, for a client area of `client`
// physical pixels at `scale_factor`: a border of 5 CSS pixels, truncated to whole
// physical pixels.
EdgeZone edge_zone(std::int32_t x, std::int32_t y, PhysicalSize client, double scale_factor);

}  // namespace brovanthe
