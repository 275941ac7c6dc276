/*
 * Checks how a cell's colour reference becomes RGB, first at full strength and then dimmed.
 * resolve_cell_color picks the RGB from the overrides, the palette and the side being painted;
 * faint_foreground takes that result as an input, so the first test calls them in this order. Both
 * tests are tables that share one empty and one filled set of overrides, so a row shows whether an
 * override counts for it.
 */
#include "terminal_core/emulator_model/terminal_palette.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

// Dim hints (an input placeholder in SGR 2) must not look like typed text.
TEST(FaintForegroundTest, DimNamedColoursOrATwoThirdsBlend) {
  ColorOverrides overrides{};
  ColorOverrides overridden{};
  // With entry 1 overridden, the fixed dim red no longer belongs to the shown colour, so the faint
  // form has to be computed from the override.
  overridden[1] = Rgb{30, 60, 90};
  struct Case {
    const char* name;
    const ColorOverrides& overrides;
    GridColor shown;
    Rgb bg;
    Rgb expected;
  };
  // The blend is two thirds foreground and one third background in each channel. Over the default
  // background 12, 18, 24 the override 30, 60, 90 gives (60+12)/3 = 24, (120+18)/3 = 46 and
  // (180+24)/3 = 68. The default foreground has a dim colour of its own: blending its red, 225,
  // would give 154, not 146.
  const Case cases[] = {
      {"named red takes dim red", overrides, GridColor::named(1), kDefaultBackground, {153, 85, 85}},
      {"named white takes dim white", overrides, GridColor::named(7), kDefaultBackground, {170, 170, 170}},
      {"the default foreground takes dim foreground",
       overrides,
       GridColor::named(named_color::kForeground),
       kDefaultBackground,
       {146, 157, 165}},
      {"an overridden named colour is blended",
       overridden,
       GridColor::named(1),
       kDefaultBackground,
       {24, 46, 68}},
      {"a bright named colour is blended",
       overrides,
       GridColor::named(9),
       kDefaultBackground,
       {174, 101, 103}},
      {"indexed red is blended, not dim red",
       overrides,
       GridColor::indexed(1),
       kDefaultBackground,
       {174, 77, 79}},
      {"a direct colour is blended toward its background",
       overrides,
       GridColor::direct({90, 90, 90}),
       {0, 0, 0},
       {60, 60, 60}},
  };
  for (const Case& c : cases) {
    const Rgb fg = resolve_cell_color(c.overrides, c.shown, true);
    EXPECT_EQ(faint_foreground(c.overrides, c.shown, fg, c.bg), c.expected) << c.name;
  }
}

TEST(ResolveCellColorTest, PaletteCubeGreysAndOverrides) {
  ColorOverrides overrides{};
  ColorOverrides overridden{};
  overridden[9] = Rgb{1, 2, 3};
  overridden[named_color::kBackground] = Rgb{4, 5, 6};
  struct Case {
    const char* name;
    const ColorOverrides& overrides;
    GridColor color;
    bool is_foreground;
    Rgb expected;
  };
  // Cube entries are 16 + 36r + 6g + b, with levels 0, 95, 135, 175, 215, 255: 110 - 16 = 94 =
  // 2*36 + 3*6 + 4, hence 135, 175, 215. Greys are 8 + 10 * (index - 232), so 244 gives 128. A
  // default colour used on the opposite side takes that side's default, unless it is overridden.
  const Case cases[] = {
      {"direct", overrides, GridColor::direct({7, 8, 9}), true, {7, 8, 9}},
      {"indexed standard", overrides, GridColor::indexed(9), true, {255, 143, 143}},
      {"indexed cube 196", overrides, GridColor::indexed(196), true, {255, 0, 0}},
      {"indexed cube 16", overrides, GridColor::indexed(16), true, {0, 0, 0}},
      {"indexed cube 110", overrides, GridColor::indexed(110), true, {135, 175, 215}},
      {"indexed grey 232", overrides, GridColor::indexed(232), true, {8, 8, 8}},
      {"indexed grey 244", overrides, GridColor::indexed(244), true, {128, 128, 128}},
      {"indexed grey 255", overrides, GridColor::indexed(255), true, {238, 238, 238}},
      {"named 9", overrides, GridColor::named(9), true, {255, 143, 143}},
      {"named 9 overridden", overridden, GridColor::named(9), true, {1, 2, 3}},
      {"indexed 9 ignores the override", overridden, GridColor::indexed(9), true, {255, 143, 143}},
      {"background as foreground", overrides, GridColor::named(named_color::kBackground), true,
       kDefaultForeground},
      {"foreground as background", overrides, GridColor::named(named_color::kForeground), false,
       kDefaultBackground},
      {"overridden background as foreground",
       overridden,
       GridColor::named(named_color::kBackground),
       true,
       {4, 5, 6}},
      {"background", overrides, GridColor::named(named_color::kBackground), false, kDefaultBackground},
      {"cursor", overrides, GridColor::named(named_color::kCursor), true, {76, 194, 255}},
      {"dim red", overrides, GridColor::named(260), true, {153, 85, 85}},
      {"bright foreground",
       overrides,
       GridColor::named(named_color::kBrightForeground),
       true,
       {255, 255, 255}},
      {"dim foreground", overrides, GridColor::named(named_color::kDimForeground), true, {146, 157, 165}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_cell_color(c.overrides, c.color, c.is_foreground), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
