#include "app/window_host/branding/icon_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

// Every expression here is evaluated in float, in the order written, and built
// without contraction into fused multiply-adds: the icon must come out the same
// to the last bit on every machine.

namespace brovanthe {
namespace {

// The pixel indices [begin, end) whose centres a shape spanning [low, high]
// may cover, clipped to [0, side). A NaN bound gives an empty span.
struct PixelSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

PixelSpan pixel_span(float low, float high, std::uint32_t side) {
  const float limit = static_cast<float>(side);
  if (!(low < limit) || !(high > 0.0f)) return {};
  const float begin = low > 0.0f ? std::floor(low) : 0.0f;
  const float end = high < limit ? std::ceil(high) : limit;
  return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
}

std::uint8_t to_byte(float value) {
  // std::round on a float rounds halves away from zero.
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

// Straight-alpha "source over" of one colour onto one pixel.
void composite(std::uint8_t* pixel, IconColour colour) {
  const float as = static_cast<float>(colour.alpha) / 255.0f;
  const float ad = static_cast<float>(pixel[3]) / 255.0f;
  const float ao = (1.0f - as) * ad + as;
  const std::uint8_t source[3] = {colour.red, colour.green, colour.blue};
  for (int channel = 0; channel < 3; ++channel) {
    if (ao <= 0.0f) {
      pixel[channel] = 0;
      continue;
    }
    const float below = static_cast<float>(pixel[channel]) * ad * (1.0f - as);
    const float above = static_cast<float>(source[channel]) * as;
    pixel[channel] = to_byte((below + above) / ao);
  }
  pixel[3] = to_byte(ao * 255.0f);
}

// Composites `colour` onto every pixel of the box [left, right] x [top, bottom]
// whose centre satisfies `inside`.
template <typename Inside>
void paint_where(IconBitmap& bitmap, float left, float top, float right, float bottom, IconColour colour,
                 const Inside& inside) {
  const PixelSpan columns = pixel_span(left, right, bitmap.width);
  const PixelSpan rows = pixel_span(top, bottom, bitmap.height);
  for (std::uint32_t i = rows.begin; i < rows.end; ++i) {
    const float py = static_cast<float>(i) + 0.5f;
    for (std::uint32_t j = columns.begin; j < columns.end; ++j) {
      const float px = static_cast<float>(j) + 0.5f;
      if (inside(px, py)) {
        composite(&bitmap.rgba[(static_cast<std::size_t>(i) * bitmap.width + j) * 4], colour);
      }
    }
  }
}

bool within_radius(float px, float py, float cx, float cy, float radius) {
  return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

// A rounded rectangle; its corner discs take rx as their radius on both axes.
class RoundedRegion {
 public:
  RoundedRegion(float x, float y, float w, float h, float r)
      : x_(x),
        y_(y),
        right_(x + w),
        bottom_(y + h),
        rx_(std::max(std::min(w * 0.5f, r), 0.0f)),
        ry_(std::max(std::min(h * 0.5f, r), 0.0f)) {}

  bool contains(float px, float py) const {
    const float left_centre = x_ + rx_;
    const float right_centre = right_ - rx_;
    const float top_centre = y_ + ry_;
    const float bottom_centre = bottom_ - ry_;
    if (left_centre <= px && px <= right_centre && y_ <= py && py <= bottom_) return true;
    if (x_ <= px && px <= right_ && top_centre <= py && py <= bottom_centre) return true;
    return within_radius(px, py, left_centre, top_centre, rx_) ||
           within_radius(px, py, right_centre, top_centre, rx_) ||
           within_radius(px, py, left_centre, bottom_centre, rx_) ||
           within_radius(px, py, right_centre, bottom_centre, rx_);
  }

 private:
  float x_;
  float y_;
  float right_;
  float bottom_;
  float rx_;
  float ry_;
};

}  // namespace

void fill_rounded_rect(IconBitmap& bitmap, float x, float y, float w, float h, float radius,
                       IconColour colour) {
  const RoundedRegion region(x, y, w, h, radius);
  paint_where(bitmap, x, y, x + w, y + h, colour,
              [&](float px, float py) { return region.contains(px, py); });
}

void stroke_rounded_rect(IconBitmap& bitmap, float x, float y, float w, float h, float radius,
                         float thickness, IconColour colour) {
  if (colour.alpha == 0) return;
  const float t = thickness;
  const RoundedRegion outer(x, y, w, h, radius);
  const RoundedRegion inner(x + t, y + t, std::max(w - 2.0f * t, 0.0f), std::max(h - 2.0f * t, 0.0f),
                            std::max(radius - t, 0.0f));
  paint_where(bitmap, x, y, x + w, y + h, colour,
              [&](float px, float py) { return outer.contains(px, py) && !inner.contains(px, py); });
}

void draw_thick_segment(IconBitmap& bitmap, float x0, float y0, float x1, float y1, float thickness,
                        IconColour colour) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length_squared = dx * dx + dy * dy;
  const float half_thickness = thickness * 0.5f;
  const float margin = thickness * 1.2f;
  // Ends that (nearly) coincide would divide by zero below; they paint a disc.
  const bool is_point = length_squared <= std::numeric_limits<float>::epsilon();
  const auto inside = [&](float px, float py) {
    if (is_point) return std::sqrt((px - x0) * (px - x0) + (py - y0) * (py - y0)) <= half_thickness;
    const float u = std::clamp(((px - x0) * dx + dy * (py - y0)) / length_squared, 0.0f, 1.0f);
    const float nearest_x = u * dx + x0;
    const float nearest_y = u * dy + y0;
    return std::sqrt((px - nearest_x) * (px - nearest_x) + (py - nearest_y) * (py - nearest_y)) <=
           half_thickness;
  };
  paint_where(bitmap, std::min(x0, x1) - margin, std::min(y0, y1) - margin, std::max(x0, x1) + margin,
              std::max(y0, y1) + margin, colour, inside);
}

void fill_dot(IconBitmap& bitmap, float cx, float cy, float radius) {
  constexpr IconColour kDotColour{155, 244, 255, 255};
  paint_where(bitmap, cx - radius, cy - radius, cx + radius, cy + radius, kDotColour,
              [&](float px, float py) { return within_radius(px, py, cx, cy, radius); });
}

}  // namespace brovanthe
