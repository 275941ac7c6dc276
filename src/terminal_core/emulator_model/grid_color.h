#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/rgb.h"

namespace brovanthe {

// Numbers of the named colours: 0–15 are the sixteen standard colours, the rest
// are the terminal's special colours.
namespace named_color {
inline constexpr std::uint16_t kForeground = 256;
inline constexpr std::uint16_t kBackground = 257;
inline constexpr std::uint16_t kCursor = 258;
inline constexpr std::uint16_t kDimBlack = 259;  // 259–266: dim black … dim white
inline constexpr std::uint16_t kBrightForeground = 267;
inline constexpr std::uint16_t kDimForeground = 268;
inline constexpr std::size_t kCount = 269;
}  // namespace named_color

// A cell colour as the grid holds it, before the palette resolves it.
struct GridColor {
  enum class Form : std::uint8_t { named, indexed, direct };

  // No padding between the members, so equal colours are equal bytes.
  std::uint16_t number = named_color::kForeground;  // named: 0–268, indexed: 0–255
  Form form = Form::named;
  Rgb rgb{};  // direct colours only

  static constexpr GridColor named(std::uint16_t number) { return {number, Form::named, {}}; }
  static constexpr GridColor indexed(std::uint8_t index) { return {index, Form::indexed, {}}; }
  static constexpr GridColor direct(Rgb rgb) { return {0, Form::direct, rgb}; }

  // The bytes at once: the defaulted form compares `rgb` with a call to
  // memcmp, and renderers compare colours for every cell.
  bool operator==(const GridColor& other) const { return std::memcmp(this, &other, sizeof(GridColor)) == 0; }
};

static_assert(sizeof(GridColor) == 6, "GridColor has padding: its == compares bytes");

}  // namespace brovanthe
