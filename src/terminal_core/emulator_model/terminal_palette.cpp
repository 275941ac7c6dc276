/*
 * Turns a cell's colour description into the RGB value to draw. Direct colours pass straight
 * through, indexed ones are computed from the fixed palette, and named ones try the overrides
 * before the built-in tables. Faint text either goes back through that same lookup under a dim
 * name or is blended from colours already resolved. Nothing here keeps state.
 */
#include "terminal_core/emulator_model/terminal_palette.h"

#include <array>
#include <cstdint>

namespace brovanthe {
namespace {

constexpr std::size_t kStandardColorCount = 16;
constexpr std::size_t kCubeStart = 16;
constexpr std::size_t kGreyStart = 232;

// The sixteen standard colours, then the special colours from 256 on.
constexpr std::array<Rgb, kStandardColorCount> kStandardColors{{
    {12, 18, 24},
    {255, 107, 107},
    {104, 211, 145},
    {255, 214, 102},
    {90, 169, 255},
    {198, 120, 221},
    {85, 208, 210},
    {225, 232, 240},
    {94, 109, 125},
    {255, 143, 143},
    {133, 230, 164},
    {255, 225, 140},
    {125, 191, 255},
    {221, 160, 243},
    {125, 228, 232},
    {245, 248, 252},
}};

constexpr std::array<Rgb, named_color::kCount - named_color::kForeground> kSpecialColors{{
    kDefaultForeground,  // foreground
    kDefaultBackground,  // background
    {76, 194, 255},      // cursor
    {80, 91, 102},       // dim black
    {153, 85, 85},       // dim red
    {102, 153, 102},     // dim green
    {153, 136, 85},      // dim yellow
    {85, 102, 153},      // dim blue
    {136, 85, 136},      // dim magenta
    {85, 136, 136},      // dim cyan
    {170, 170, 170},     // dim white
    {255, 255, 255},     // bright foreground
    {146, 157, 165},     // dim foreground
}};

// Cube levels are unevenly spaced: digit 0 gives 0, 1 gives 95, then steps of 40 up to 255 for
// digit 5.
std::uint8_t cube_level(std::size_t digit) {
  return digit == 0 ? 0 : static_cast<std::uint8_t>(55 + 40 * digit);
}

Rgb indexed_color(std::size_t index) {
  if (index < kStandardColorCount) return kStandardColors[index];
  if (index < kGreyStart) {
    // The offset is a three-digit base-6 number, red first: index 110 gives 94, digits 2, 3, 4, so
    // {135, 175, 215}.
    const std::size_t cube = index - kCubeStart;
    return {cube_level(cube / 36), cube_level(cube / 6 % 6), cube_level(cube % 6)};
  }
  // Index 232 gives 8 and 255 gives 238, so the ramp never reaches pure black or white.
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - kGreyStart));
  return {grey, grey, grey};
}

Rgb named_palette_color(std::size_t number) {
  if (number < kStandardColorCount) return kStandardColors[number];
  if (number >= named_color::kForeground && number < named_color::kCount) {
    return kSpecialColors[number - named_color::kForeground];
  }
  return indexed_color(number);
}

}  // namespace

Rgb resolve_cell_color(const ColorOverrides& overrides, const GridColor& color, bool is_foreground) {
  switch (color.form) {
    case GridColor::Form::direct:
      return color.rgb;
    case GridColor::Form::indexed:
      // The mask keeps the index within 0–255, the range in which the grey formula fits a byte.
      return indexed_color(color.number & 0xFF);
    case GridColor::Form::named:
      break;
  }
  // Overrides come first, so the two swaps below apply only while the named colour has none.
  if (color.number < overrides.size() && overrides[color.number]) return *overrides[color.number];
  // A foreground drawn in the background colour (or the reverse) must stay visible.
  if (is_foreground && color.number == named_color::kBackground) return kDefaultForeground;
  if (!is_foreground && color.number == named_color::kForeground) return kDefaultBackground;
  return named_palette_color(color.number);
}

Rgb faint_foreground(const ColorOverrides& overrides, const GridColor& shown, const Rgb& fg, const Rgb& bg) {
  constexpr std::uint16_t kBaseColorCount = 8;
  if (shown.form == GridColor::Form::named && !overrides[shown.number]) {
    if (shown.number < kBaseColorCount) {
      // Named colour 1 becomes 259 + 1 = 260, dim red; resolving it by name lets an override of
      // 260 itself take effect.
      return resolve_cell_color(overrides, GridColor::named(named_color::kDimBlack + shown.number), true);
    }
    if (shown.number == named_color::kForeground) {
      return resolve_cell_color(overrides, GridColor::named(named_color::kDimForeground), true);
    }
  }
  Rgb blended{};
  for (std::size_t i = 0; i < blended.size(); ++i) {
    // Adding 1 before dividing rounds to nearest: background 12 and foreground 225 give 463 / 3 =
    // 154.
    blended[i] = static_cast<std::uint8_t>((bg[i] + 2 * fg[i] + 1) / 3);
  }
  return blended;
}

}  // namespace brovanthe
