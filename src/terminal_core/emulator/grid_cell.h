#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "terminal_core/emulator/grid_color.h"

namespace brovanthe {

// The emulator keeps at most this many code points in one cell: the character
// and up to five combining characters.
inline constexpr std::size_t kMaxCharsPerCell = 6;

enum class UnderlineStyle : std::uint8_t { none, single, double_line, curly, dotted, dashed };

// A wide character takes two columns; its right half is a spacer. A leading
// spacer fills the last column when a wide character wrapped to the next line.
enum class CellWidth : std::uint8_t { normal, wide, wide_spacer, leading_wide_spacer };

struct CellAttributes {
  bool inverse = false;
  bool bold = false;
  bool faint = false;
  bool italic = false;
  bool hidden = false;
  bool strikeout = false;
  UnderlineStyle underline = UnderlineStyle::none;

  bool operator==(const CellAttributes&) const = default;
};

// One grid cell. The default value is a blank in the default colours.
struct GridCell {
  std::array<char32_t, kMaxCharsPerCell> chars{U' '};  // the character, then its combining characters
  std::uint8_t char_count = 1;
  GridColor fg = GridColor::named(named_color::kForeground);
  GridColor bg = GridColor::named(named_color::kBackground);
  CellAttributes attributes;
  CellWidth width = CellWidth::normal;

  // Code points past char_count are leftovers and do not count.
  bool operator==(const GridCell& other) const {
    return char_count == other.char_count && fg == other.fg && bg == other.bg &&
           attributes == other.attributes && width == other.width &&
           std::equal(chars.begin(), chars.begin() + char_count, other.chars.begin());
  }
};

}  // namespace brovanthe
