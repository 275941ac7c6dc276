/*
 * Checks icon drawing by reading pixels back as four channel values and comparing them exactly, so
 * a shift in rounding, coverage or geometry shows up. The icon tests draw at a requested size and
 * check the bitmap's dimensions, its count of each colour, or single pixels. The shape tests start
 * from a cleared 32 by 32 bitmap, paint on it, then read alphas or whole pixels, with set_pixel
 * supplying what lies beneath where blending matters.
 */
#include "app/window_host/branding/app_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "app/window_host/branding/icon_primitives.h"

namespace brovanthe {
namespace {

using Pixel = std::array<int, 4>;

constexpr Pixel kTransparent{0, 0, 0, 0};
constexpr Pixel kBackground{11, 24, 35, 255};
// What the translucent rim {125, 190, 255, 56} gives over kBackground: red is 11 + (125 - 11) * 56
// / 255 = 36.03, so 36. Changing kBackground changes this value too.
constexpr Pixel kRim{36, 60, 83, 255};
constexpr Pixel kFrame{92, 203, 255, 255};
constexpr Pixel kBar{123, 224, 255, 255};
constexpr Pixel kHighlight{155, 244, 255, 255};
constexpr Pixel kSlot{44, 78, 103, 255};

// Rows follow one another without padding, four bytes a pixel: in a bitmap 32 wide, column 5 of
// row 5 starts at byte (5 * 32 + 5) * 4 = 660. Column and row must lie inside the bitmap.
Pixel pixel_at(const IconBitmap& bitmap, std::uint32_t column, std::uint32_t row) {
  const std::uint8_t* bytes = &bitmap.rgba[(static_cast<std::size_t>(row) * bitmap.width + column) * 4];
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Writes the bytes without blending, so a test can choose what lies below a shape. Channels must
// be 0 to 255, or the cast wraps them.
void set_pixel(IconBitmap& bitmap, std::uint32_t column, std::uint32_t row, Pixel value) {
  std::uint8_t* bytes = &bitmap.rgba[(static_cast<std::size_t>(row) * bitmap.width + column) * 4];
  for (int channel = 0; channel < 4; ++channel) bytes[channel] = static_cast<std::uint8_t>(value[channel]);
}

IconBitmap blank_bitmap(std::uint32_t side) {
  return {std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 0), side, side};
}

// ASSERT_TRUE cannot be used in a function returning a value, so pass only sizes that can be
// drawn.
IconBitmap draw(std::uint32_t size) {
  Result<IconBitmap> icon = draw_app_icon(false, size);
  EXPECT_TRUE(icon.ok()) << "size " << size;
  return std::move(icon).value();
}

std::map<Pixel, int> histogram(const IconBitmap& bitmap) {
  std::map<Pixel, int> counts;
  for (std::uint32_t row = 0; row < bitmap.height; ++row) {
    for (std::uint32_t column = 0; column < bitmap.width; ++column) ++counts[pixel_at(bitmap, column, row)];
  }
  return counts;
}

int painted_count(const IconBitmap& bitmap) {
  int painted = 0;
  for (std::size_t alpha = 3; alpha < bitmap.rgba.size(); alpha += 4) painted += bitmap.rgba[alpha] != 0;
  return painted;
}

TEST(DrawAppIcon, SideIsTheRequestedSizeButAtLeast32) {
  struct Case {
    std::uint32_t size;
    std::uint32_t side;
  };
  for (const Case& c : {Case{0, 32}, Case{1, 32}, Case{32, 32}, Case{33, 33}, Case{128, 128}}) {
    const IconBitmap icon = draw(c.size);
    EXPECT_EQ(icon.width, c.side) << "size " << c.size;
    EXPECT_EQ(icon.height, c.side) << "size " << c.size;
    EXPECT_EQ(icon.rgba.size(), static_cast<std::size_t>(c.side) * c.side * 4) << "size " << c.size;
  }
}

TEST(DrawAppIcon, RefusesSidesWhoseByteCountOverflows32Bits) {
  // 32767 * 32767 * 4 is 4294705156, which fits in 32 bits; one pixel more a side gives 2^32
  // exactly, which does not.
  for (std::uint32_t size : {kLargestIconSide + 1, std::numeric_limits<std::uint32_t>::max()}) {
    Result<IconBitmap> icon = draw_app_icon(false, size);
    ASSERT_FALSE(icon.ok()) << "size " << size;
    EXPECT_EQ(icon.error().message(),
              "icon size " + std::to_string(size) + " is too large: the largest side is 32767 pixels");
  }
}

// The counts add up to 128 * 128 = 16384, so no pixel is left out, and comparing whole maps also
// fails on an eighth colour or a missing one.
TEST(DrawAppIcon, At128HoldsExactlySevenValuesInTheirCounts) {
  const std::map<Pixel, int> expected{{kTransparent, 4340}, {kBackground, 8814}, {kRim, 1168}, {kFrame, 1136},
                                      {kBar, 552},          {kHighlight, 190},   {kSlot, 184}};
  EXPECT_EQ(histogram(draw(128)), expected);
}

TEST(DrawAppIcon, At128NamedPixels) {
  struct Case {
    std::uint32_t column;
    std::uint32_t row;
    Pixel expected;
  };
  // Row 64 crosses the left edge: transparent up to column 7, background at 8, rim from 9 to 11,
  // background again at 12.
  std::vector<Case> cases{{0, 0, kTransparent}, {64, 64, kBar}, {8, 64, kBackground}, {12, 64, kBackground}};
  for (std::uint32_t column = 0; column <= 7; ++column) cases.push_back({column, 64, kTransparent});
  for (std::uint32_t column = 9; column <= 11; ++column) cases.push_back({column, 64, kRim});

  const IconBitmap icon = draw(128);
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_at(icon, c.column, c.row), c.expected) << "column " << c.column << ", row " << c.row;
  }
}

// The translucent rim always lies on the opaque background, so at any size the
// icon holds no value outside its seven, and the rim shows.
TEST(DrawAppIcon, EverySizeDrawsOnlyTheSevenValues) {
  const std::set<Pixel> palette{kTransparent, kBackground, kRim, kFrame, kBar, kHighlight, kSlot};
  for (std::uint32_t size : {32u, 33u, 47u, 64u, 100u, 129u, 255u, 256u}) {
    const std::map<Pixel, int> counts = histogram(draw(size));
    for (const auto& [value, count] : counts) {
      EXPECT_TRUE(palette.contains(value))
          << "size " << size << ": " << count << " pixels of " << testing::PrintToString(value);
    }
    // The palette check alone would pass an icon without a rim.
    EXPECT_TRUE(counts.contains(kRim)) << "size " << size;
  }
}

TEST(DrawAppIcon, AlternateDrawsTheSameIcon) { EXPECT_EQ(draw_app_icon(true, 128)->rgba, draw(128).rgba); }

TEST(IconPrimitives, CompositeStraightAlphaOverWhatIsThere) {
  struct Case {
    const char* name;
    Pixel below;
    IconColour colour;
    Pixel expected;
  };
  // In the last case the result's alpha is 128 + 128 * 127 / 255 = 191.75, so 192. Each colour is
  // weighted by its share of that: red is (30 * 128 + 200 * 63.75) / 191.75 = 86.5, so 87.
  const Case cases[] = {
      {"opaque replaces", {200, 100, 50, 128}, {10, 20, 30, 255}, {10, 20, 30, 255}},
      {"rim over background", kBackground, {125, 190, 255, 56}, kRim},
      {"translucent over transparent keeps its colour",
       kTransparent,
       {125, 190, 255, 56},
       {125, 190, 255, 56}},
      {"transparent over transparent", kTransparent, {125, 190, 255, 0}, kTransparent},
      {"transparent over opaque", kBackground, {125, 190, 255, 0}, kBackground},
      {"translucent over translucent rounds to nearest",
       {200, 100, 7, 128},
       {30, 60, 255, 128},
       {87, 73, 173, 192}},
  };
  for (const Case& c : cases) {
    IconBitmap bitmap = blank_bitmap(32);
    // Pixel (5, 5) lies past the 4-pixel corners, so the fill covers it.
    set_pixel(bitmap, 5, 5, c.below);
    fill_rounded_rect(bitmap, 0, 0, 32, 32, 4, c.colour);
    EXPECT_EQ(pixel_at(bitmap, 5, 5), c.expected) << c.name;
  }
}

// Corner discs take the horizontal radius on both axes, so a flat bar keeps the
// full radius while a narrow column's corners shrink to half its width.
TEST(IconPrimitives, RoundedRectangleCornerDiscsTakeTheHorizontalRadius) {
  struct Case {
    const char* name;
    float w, h;
    int painted;
  };
  // A pixel counts when its centre is within the corner disc. In the flat bar the outermost centre
  // is 3.5 across and 1.5 down from the disc's centre, and 14.5 is under 4 * 4, so the corners
  // lose nothing. The narrow column's radius is 2, but its disc centres stay 4 down, which costs 5
  // pixels a corner: 80 - 20 = 60. The square loses 3 a corner: 64 - 12 = 52.
  const Case cases[] = {{"flat bar", 20, 4, 80}, {"narrow column", 4, 20, 60}, {"square", 8, 8, 52}};
  for (const Case& c : cases) {
    IconBitmap bitmap = blank_bitmap(32);
    fill_rounded_rect(bitmap, 0, 0, c.w, c.h, 4, {1, 2, 3, 255});
    EXPECT_EQ(painted_count(bitmap), c.painted) << c.name;
  }
}

TEST(IconPrimitives, TransparentStrokePaintsNothing) {
  IconBitmap bitmap = blank_bitmap(32);
  set_pixel(bitmap, 0, 16, kBackground);
  // The pixel set above lies under the 3-pixel stroke, so blending that altered it would show.
  stroke_rounded_rect(bitmap, 0, 0, 32, 32, 4, 3, {125, 190, 255, 0});
  EXPECT_EQ(pixel_at(bitmap, 0, 16), kBackground);
  EXPECT_EQ(painted_count(bitmap), 1);
}

TEST(IconPrimitives, ShapesAreClippedToTheBitmap) {
  constexpr IconColour kOpaque{1, 2, 3, 255};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(IconBitmap&)> paint;
    int painted;
  };
  // The segment at height 4 with thickness 2 spans 3 to 5, which is rows 3 and 4 in full.
  const Case cases[] = {
      {"rectangle overhanging every side",
       [&](IconBitmap& b) { fill_rounded_rect(b, -10, -10, 100, 100, 0, kOpaque); }, 32 * 32},
      {"ring one pixel wide along the edges",
       [&](IconBitmap& b) { stroke_rounded_rect(b, 0, 0, 32, 32, 0, 1, kOpaque); }, 32 * 32 - 30 * 30},
      {"segment running past both sides",
       [&](IconBitmap& b) { draw_thick_segment(b, -50, 4, 80, 4, 2, kOpaque); }, 2 * 32},
      {"dot wholly outside", [&](IconBitmap& b) { fill_dot(b, -100, -100, 5); }, 0},
      {"rectangle at a NaN position",
       [&](IconBitmap& b) { fill_rounded_rect(b, nan, 0, 10, 10, 2, kOpaque); }, 0},
  };
  for (const Case& c : cases) {
    IconBitmap bitmap = blank_bitmap(32);
    c.paint(bitmap);
    EXPECT_EQ(painted_count(bitmap), c.painted) << c.name;
  }
}

TEST(IconPrimitives, SegmentWithCoincidingEndsPaintsADiscOfDiameterThickness) {
  struct Case {
    const char* name;
    float x0, y0, x1, y1, thickness;
  };
  // In the last case it is the squared distance, about 4e-8, that is below float epsilon, about
  // 1.2e-7.
  const Case cases[] = {
      {"centred on a pixel", 16.5f, 16.5f, 16.5f, 16.5f, 6.0f},
      {"centred on a pixel corner", 16.0f, 16.0f, 16.0f, 16.0f, 5.0f},
      {"ends closer than float epsilon", 10.5f, 12.5f, 10.5f, 12.5002f, 4.0f},
  };
  constexpr IconColour kOpaque{1, 2, 3, 255};
  for (const Case& c : cases) {
    IconBitmap bitmap = blank_bitmap(32);
    draw_thick_segment(bitmap, c.x0, c.y0, c.x1, c.y1, c.thickness, kOpaque);
    const double radius = c.thickness / 2.0;
    for (std::uint32_t row = 0; row < 32; ++row) {
      for (std::uint32_t column = 0; column < 32; ++column) {
        const double dx = column + 0.5 - c.x0;
        const double dy = row + 0.5 - c.y0;
        const bool in_disc = dx * dx + dy * dy <= radius * radius;
        EXPECT_EQ(pixel_at(bitmap, column, row)[3] != 0, in_disc)
            << c.name << ": column " << column << ", row " << row;
      }
    }
  }
  // The disc's edge is included: the row through the centre spans the thickness.
  IconBitmap bitmap = blank_bitmap(32);
  draw_thick_segment(bitmap, 16.5f, 16.5f, 16.5f, 16.5f, 6.0f, kOpaque);
  // The centre of column 13 is 13.5, exactly the radius 3 from 16.5, and still counts; column 12
  // is 4 away.
  EXPECT_EQ(pixel_at(bitmap, 13, 16)[3], 255);
  EXPECT_EQ(pixel_at(bitmap, 19, 16)[3], 255);
  EXPECT_EQ(pixel_at(bitmap, 12, 16)[3], 0);
  EXPECT_EQ(pixel_at(bitmap, 20, 16)[3], 0);
}

}  // namespace
}  // namespace brovanthe
