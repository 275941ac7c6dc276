#pragma once

namespace brovanthe::platform {

// The pointer shapes of the borderless window: the arrow and the four resize directions.
enum class WindowCursor {
  Arrow,
  ResizeWestEast,
  ResizeNorthSouth,
  ResizeNorthWestSouthEast,
  ResizeNorthEastSouthWest
};

// Hit-test codes of a window frame, as the page's drags name them.
inline constexpr int kHitTestCaption = 2;
inline constexpr int kHitTestLeft = 10;
inline constexpr int kHitTestRight = 11;
inline constexpr int kHitTestTop = 12;
inline constexpr int kHitTestTopLeft = 13;
inline constexpr int kHitTestTopRight = 14;
inline constexpr int kHitTestBottom = 15;
inline constexpr int kHitTestBottomLeft = 16;
inline constexpr int kHitTestBottomRight = 17;

}  // namespace brovanthe::platform
