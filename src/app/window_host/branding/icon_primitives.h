#pragma once

#include <cstdint>

#include "app/window_host/branding/app_icon.h"

namespace brovanthe {

struct IconColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;
};

// Shapes painted into an icon bitmap. Positions and lengths are in pixels; a
// pixel is painted when its centre (j + 0.5, i + 0.5) lies inside the shape,
// boundary included, with no anti-aliasing, and the colour is composited over
// what is already there. Parts outside the bitmap are clipped.

void fill_rounded_rect(IconBitmap& bitmap, float x, float y, float w, float h, float radius,
                       IconColour colour);

// The ring between the rounded rectangle and the same one inset by `thickness`.
void stroke_rounded_rect(IconBitmap& bitmap, float x, float y, float w, float h, float radius,
                         float thickness, IconColour colour);

// A straight stroke with round ends; with coinciding ends, a disc of diameter `thickness`.
void draw_thick_segment(IconBitmap& bitmap, float x0, float y0, float x1, float y1, float thickness,
                        IconColour colour);

// A disc, always in the icon's highlight colour (155, 244, 255, 255).
void fill_dot(IconBitmap& bitmap, float cx, float cy, float radius);

}  // namespace brovanthe
