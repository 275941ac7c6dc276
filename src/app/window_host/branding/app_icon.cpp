#include "app/window_host/branding/app_icon.h"

#include <cstddef>
#include <string>

#include "app/window_host/branding/icon_primitives.h"

namespace brovanthe {
namespace {

constexpr std::uint32_t kSmallestIconSide = 32;

constexpr IconColour kBackground{11, 24, 35, 255};
constexpr IconColour kRim{125, 190, 255, 56};
constexpr IconColour kFrame{92, 203, 255, 255};
constexpr IconColour kBar{123, 224, 255, 255};
constexpr IconColour kHighlight{155, 244, 255, 255};
constexpr IconColour kSlot{44, 78, 103, 255};

// The dark rounded square with its faint rim, under every drawing.
void draw_background(IconBitmap& bitmap, float e) {
  fill_rounded_rect(bitmap, 4 * e, 4 * e, 56 * e, 56 * e, 12 * e, kBackground);
  stroke_rounded_rect(bitmap, 4.5f * e, 4.5f * e, 55 * e, 55 * e, 11.5f * e, 1.5f * e, kRim);
}

// A server cabinet: its frame, two bars, a stem with a light above the top and
// a dark slot below the bars.
void draw_server(IconBitmap& bitmap, float e) {
  stroke_rounded_rect(bitmap, 18 * e, 12 * e, 28 * e, 40 * e, 7 * e, 2.5f * e, kFrame);
  fill_rounded_rect(bitmap, 20.5f * e, 14.5f * e, 23 * e, 35 * e, 5 * e, kBackground);
  fill_rounded_rect(bitmap, 24 * e, 23 * e, 16 * e, 4 * e, 2 * e, kBar);
  fill_rounded_rect(bitmap, 22 * e, 31 * e, 20 * e, 4 * e, 2 * e, kBar);
  draw_thick_segment(bitmap, 32 * e, 14 * e, 32 * e, 20 * e, 2.6f * e, kHighlight);
  draw_thick_segment(bitmap, 25 * e, 41 * e, 39 * e, 41 * e, 2.5f * e, kSlot);
  fill_dot(bitmap, 32 * e, 10 * e, 2.8f * e);
}

}  // namespace

Result<IconBitmap> draw_app_icon(bool /*alternate*/, std::uint32_t size) {
  // Nothing asks for the alternate drawing, so both flags give the server.
  if (size > kLargestIconSide) {
    return Error("icon size " + std::to_string(size) + " is too large: the largest side is " +
                 std::to_string(kLargestIconSide) + " pixels");
  }
  const std::uint32_t side = size > kSmallestIconSide ? size : kSmallestIconSide;
  IconBitmap bitmap{std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 0), side, side};
  const float e = static_cast<float>(side) * 0.015625f;
  draw_background(bitmap, e);
  draw_server(bitmap, e);
  return bitmap;
}

}  // namespace brovanthe
