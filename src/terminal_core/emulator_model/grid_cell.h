#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "terminal_core/emulator_model/grid_color.h"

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
  GridColor fg = GridColor::named(named_color::kForeground);
  GridColor bg = GridColor::named(named_color::kBackground);
  CellAttributes attributes;
  std::uint8_t char_count = 1;
  CellWidth width = CellWidth::normal;

  // Code points past char_count are leftovers and do not count.
  bool operator==(const GridCell& other) const {
    return char_count == other.char_count && fg == other.fg && bg == other.bg &&
           attributes == other.attributes && width == other.width &&
           std::equal(chars.begin(), chars.begin() + char_count, other.chars.begin());
  }
};

// Field by field: this runs for every trailing cell of every row scrolled off
// or laid out again.
inline bool is_default_blank(const GridCell& cell) {
  return cell.chars[0] == U' ' && cell.char_count == 1 && cell.width == CellWidth::normal &&
         cell.fg.form == GridColor::Form::named && cell.fg.number == named_color::kForeground &&
         cell.bg.form == GridColor::Form::named && cell.bg.number == named_color::kBackground &&
         cell.attributes == CellAttributes{};
}

// A cell's colours, attributes, code point count and width lie side by side
// without padding, so one compare of their bytes tells whether two cells share
// a style (the first three), or a style and a shape (all five): this runs for
// every cell packed into the scrollback and every cell drawn.
inline constexpr std::size_t kCellStyleOffset = offsetof(GridCell, fg);
inline constexpr std::size_t kCellStyleBytes = offsetof(GridCell, char_count) - kCellStyleOffset;
inline constexpr std::size_t kCellLookBytes =
    offsetof(GridCell, width) + sizeof(CellWidth) - kCellStyleOffset;
static_assert(offsetof(GridCell, bg) == kCellStyleOffset + sizeof(GridColor) &&
                  offsetof(GridCell, attributes) == offsetof(GridCell, bg) + sizeof(GridColor) &&
                  kCellStyleBytes == 2 * sizeof(GridColor) + sizeof(CellAttributes) &&
                  kCellLookBytes == kCellStyleBytes + 2,
              "a cell's style and shape are not one block of bytes");

inline bool same_style(const GridCell& a, const GridCell& b) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + kCellStyleOffset,
                     reinterpret_cast<const char*>(&b) + kCellStyleOffset, kCellStyleBytes) == 0;
}

// A cell's look: its style, code point count and width. Of two cells of one
// look holding one code point each, only the code points differ. Kept as three
// words (the last overlapping the second) for telling many cells against one:
// the words stay in registers, where a compare of bytes reads both cells again
// for each.
class CellLook {
  static_assert(kCellLookBytes > 16 && kCellLookBytes <= 24, "a look is not three words");

 public:
  explicit CellLook(const GridCell& cell) : words_(words_of(cell)) {}
  // Whether `cell` looks like the cell this was made of.
  bool of(const GridCell& cell) const {
    const Words words = words_of(cell);
    return ((words[0] ^ words_[0]) | (words[1] ^ words_[1]) | (words[2] ^ words_[2])) == 0;
  }

 private:
  using Words = std::array<std::uint64_t, 3>;

  static Words words_of(const GridCell& cell) {
    const char* const look = reinterpret_cast<const char*>(&cell) + kCellStyleOffset;
    Words words;
    std::memcpy(&words[0], look, 8);
    std::memcpy(&words[1], look + 8, 8);
    std::memcpy(&words[2], look + kCellLookBytes - 8, 8);
    return words;
  }

  Words words_;
};

}  // namespace brovanthe
