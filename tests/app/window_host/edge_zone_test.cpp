/*
 * Checks which resize border, if any, a point in the window falls in, and the cursor to show
 * there. One table drives a single loop, and each row gives the point, the client size, the scale
 * and both expected answers. The rows come in neighbouring pairs at several borders, so a limit
 * that moves by one pixel fails.
 */
#include "app/window_host/edge_zone.h"

#include <gtest/gtest.h>

#include <optional>

namespace brovanthe {
namespace {

using platform::WindowCursor;

struct EdgePointCase {
  const char* name;
  // The point is in CSS pixels, while the client size is in physical ones; the scale joins the
  // two.
  std::int32_t x;
  std::int32_t y;
  PhysicalSize client;
  double scale;
  // Empty means that a press here starts no resize; the cursor is then the arrow.
  std::optional<int> hit_test_code;
  WindowCursor cursor;
};

TEST(EdgeZone, SidesCornersAndTheInside) {
  constexpr PhysicalSize kClient{1000, 800};
  // At scale 1 the border is 5 pixels: x up to 4 is west, and x from 1000 - 5 = 995 is east. At
  // 1.25, x = 996 is physical 1245, past the limit 1250 - 6 = 1244, while 995 gives 1243.75 and
  // stays inside. In the window 8 wide, x = 3 is below 5 and also reaches 8 - 5 = 3, so it is on
  // both sides.
  const EdgePointCase cases[] = {
      {"inside", 500, 400, kClient, 1.0, std::nullopt, WindowCursor::Arrow},
      {"last pixel before the west border", 5, 400, kClient, 1.0, std::nullopt, WindowCursor::Arrow},
      {"west", 4, 400, kClient, 1.0, 10, WindowCursor::ResizeWestEast},
      {"west beyond the window", -4, 20, kClient, 1.0, 10, WindowCursor::ResizeWestEast},
      {"east", 995, 400, kClient, 1.0, 11, WindowCursor::ResizeWestEast},
      {"just before east", 994, 400, kClient, 1.0, std::nullopt, WindowCursor::Arrow},
      {"north", 500, 0, kClient, 1.0, 12, WindowCursor::ResizeNorthSouth},
      {"north-west", 0, 0, kClient, 1.0, 13, WindowCursor::ResizeNorthWestSouthEast},
      {"north-east", 999, 4, kClient, 1.0, 14, WindowCursor::ResizeNorthEastSouthWest},
      {"south", 500, 795, kClient, 1.0, 15, WindowCursor::ResizeNorthSouth},
      {"south-west", 2, 799, kClient, 1.0, 16, WindowCursor::ResizeNorthEastSouthWest},
      {"south-east", 999, 799, kClient, 1.0, 17, WindowCursor::ResizeNorthWestSouthEast},
      // A window narrower than two borders is on both sides at once: no drag.
      {"west and east", 3, 400, {8, 800}, 1.0, std::nullopt, WindowCursor::Arrow},
      {"north and south, west", 1, 1, {1000, 6}, 1.0, std::nullopt, WindowCursor::Arrow},
      // At 1.25 the border is 6 physical pixels: 4 CSS pixels from the right of 1000 is east.
      {"east at 1.25", 996, 400, {1250, 1000}, 1.25, 11, WindowCursor::ResizeWestEast},
      {"inside at 1.25", 995, 400, {1250, 1000}, 1.25, std::nullopt, WindowCursor::Arrow},
      {"west at 1.25", 4, 400, {1250, 1000}, 1.25, 10, WindowCursor::ResizeWestEast},
      {"west at 2", 4, 400, {2000, 1600}, 2.0, 10, WindowCursor::ResizeWestEast},
      {"inside at 2", 5, 400, {2000, 1600}, 2.0, std::nullopt, WindowCursor::Arrow},
  };
  for (const EdgePointCase& c : cases) {
    const EdgeZone zone = edge_zone(c.x, c.y, c.client, c.scale);
    EXPECT_EQ(zone.hit_test_code, c.hit_test_code) << c.name;
    EXPECT_EQ(zone.cursor, c.cursor) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
