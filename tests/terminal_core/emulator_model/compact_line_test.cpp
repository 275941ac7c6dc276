#include "terminal_core/emulator_model/compact_line.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "terminal_core/emulator_model/grid_reading.h"

namespace brovanthe {
namespace {

using test_support::packed_bytes;
using test_support::text_cell;

std::vector<GridCell> plain_cells(std::u32string_view text) {
  std::vector<GridCell> cells;
  for (char32_t c : text) cells.push_back(text_cell(std::u32string_view(&c, 1)));
  return cells;
}

std::vector<GridCell> mixed_cells() {
  std::vector<GridCell> cells = plain_cells(U"ab");
  cells[0].fg = GridColor::named(9);
  cells[0].attributes.bold = true;
  cells[1].bg = GridColor::indexed(200);
  cells[1].attributes.underline = UnderlineStyle::curly;
  GridCell wide = text_cell(U"\u4e2d");
  wide.width = CellWidth::wide;
  wide.fg = GridColor::direct({1, 2, 3});
  GridCell spacer;
  spacer.width = CellWidth::wide_spacer;
  GridCell combined = text_cell(U"e\u0301\u0302\u0303\u0304\u0305");
  combined.attributes = {true, true, true, true, true, true, UnderlineStyle::dashed};
  GridCell leading;
  leading.width = CellWidth::leading_wide_spacer;
  GridCell coloured_blank;
  coloured_blank.bg = GridColor::named(named_color::kDimForeground);
  cells.insert(cells.end(), {wide, spacer, combined, GridCell{}, text_cell(U"\U0001F600"), leading,
                             coloured_blank, GridCell{}, GridCell{}});
  return cells;
}

// Spacers of wide characters: a bare one, a styled one, one holding a
// character, one at the start of a run and one at the line's end.
std::vector<GridCell> spacer_cells() {
  GridCell wide = text_cell(U"\u6587");
  wide.width = CellWidth::wide;
  GridCell spacer;
  spacer.width = CellWidth::wide_spacer;
  GridCell styled_spacer = spacer;
  styled_spacer.fg = GridColor::named(3);
  GridCell holding = text_cell(U"x");
  holding.width = CellWidth::wide_spacer;
  return {wide, spacer, text_cell(U"a"), wide, styled_spacer, wide, holding, wide, spacer, wide, spacer};
}

TEST(CompactLineTest, RoundTripsEveryKindOfCell) {
  struct Case {
    const char* name;
    std::vector<GridCell> cells;
  };
  const Case cases[] = {
      {"empty line", std::vector<GridCell>(8)},
      {"plain text", plain_cells(U"hello, world")},
      {"text beyond ASCII, one code point a cell", plain_cells(U"r\u00e9sum\u00e9 \U0001F600")},
      {"styles, wide and combining characters", mixed_cells()},
      {"spacers of wide characters", spacer_cells()},
      {"no cells", {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = packed_bytes(c.cells, 42);
    const CompactLine line(bytes.data());
    std::vector<GridCell> decoded{text_cell(U"junk")};
    line.decode(c.cells.size(), decoded);
    EXPECT_EQ(decoded, c.cells) << c.name;
    EXPECT_EQ(line.generation(), 42u) << c.name;
    // From any cell on, as a row of a wrapped line is read.
    for (std::size_t first = 0; first < c.cells.size(); ++first) {
      std::vector<GridCell> part(c.cells.size() - first);
      decode_cells(PackedRunReader(line), first, c.cells.size(), part.data());
      EXPECT_EQ(part,
                std::vector<GridCell>(c.cells.begin() + static_cast<std::ptrdiff_t>(first), c.cells.end()))
          << c.name << ", from cell " << first;
    }
  }
}

TEST(CompactLineTest, DecodesToAnyColumnCount) {
  const std::vector<GridCell> original = mixed_cells();
  const std::vector<std::uint8_t> bytes = packed_bytes(original, 1);
  const CompactLine line(bytes.data());
  std::vector<GridCell> cells;
  line.decode(3, cells);
  EXPECT_EQ(cells, std::vector<GridCell>(original.begin(), original.begin() + 3));
  line.decode(20, cells);
  ASSERT_EQ(cells.size(), 20u);
  EXPECT_EQ(cells[10], original[10]);
  EXPECT_EQ(cells[19], GridCell{});
}

}  // namespace
}  // namespace brovanthe
