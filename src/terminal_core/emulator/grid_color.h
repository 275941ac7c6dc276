#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/protocol/rgb.h"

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

  Form form = Form::named;
  std::uint16_t number = named_color::kForeground;  // named: 0–268, indexed: 0–255
  Rgb rgb{};                                        // direct colours only

  static constexpr GridColor named(std::uint16_t number) { return {Form::named, number, {}}; }
  static constexpr GridColor indexed(std::uint8_t index) { return {Form::indexed, index, {}}; }
  static constexpr GridColor direct(Rgb rgb) { return {Form::direct, 0, rgb}; }

  bool operator==(const GridColor&) const = default;
};

}  // namespace brovanthe
