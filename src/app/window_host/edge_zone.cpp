#include "app/window_host/edge_zone.h"

#include <array>
#include <cmath>

namespace brovanthe {
namespace {

using platform::WindowCursor;

// By index west + 2 east + 4 north + 8 south; indices with opposite sides stay empty.
constexpr std::array<EdgeZone, 16> kZones = [] {
  std::array<EdgeZone, 16> zones{};
  zones[1] = {platform::kHitTestLeft, WindowCursor::ResizeWestEast};
  zones[2] = {platform::kHitTestRight, WindowCursor::ResizeWestEast};
  zones[4] = {platform::kHitTestTop, WindowCursor::ResizeNorthSouth};
  zones[5] = {platform::kHitTestTopLeft, WindowCursor::ResizeNorthWestSouthEast};
  zones[6] = {platform::kHitTestTopRight, WindowCursor::ResizeNorthEastSouthWest};
  zones[8] = {platform::kHitTestBottom, WindowCursor::ResizeNorthSouth};
  zones[9] = {platform::kHitTestBottomLeft, WindowCursor::ResizeNorthEastSouthWest};
  zones[10] = {platform::kHitTestBottomRight, WindowCursor::ResizeNorthWestSouthEast};
  return zones;
}();

}  // namespace

EdgeZone edge_zone(std::int32_t x, std::int32_t y, PhysicalSize client, double scale_factor) {
  const auto border = static_cast<std::int64_t>(5.0 * scale_factor);
  // Rounded down, so a pointer on a border pixel's left or top half counts for that pixel.
  const auto physical_x = static_cast<std::int64_t>(std::floor(x * scale_factor));
  const auto physical_y = static_cast<std::int64_t>(std::floor(y * scale_factor));
  const bool west = physical_x < border;
  const bool east = physical_x >= client.width - border;
  const bool north = physical_y < border;
  const bool south = physical_y >= client.height - border;
  const int index = int{west} + 2 * int{east} + 4 * int{north} + 8 * int{south};
  return kZones[index];
}

}  // namespace brovanthe
