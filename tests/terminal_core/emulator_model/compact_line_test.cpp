/*
 * Packs rows of cells into bytes, reads them back through a CompactLine and compares the result
 * with what went in. The helpers build the rows: plain text, styled and combined cells, and wide
 * characters followed by their spacers. Beyond the round trip, the tests derive the size of the
 * cell map from the packed size, count the cells stored, and decode to fewer or more columns than
 * were packed. A CompactLine reads from the packed bytes, so each test keeps the byte vector alive
 * beside it.
 */
#include "terminal_core/emulator_model/compact_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "terminal_core/emulator_model/grid_reading.h"

namespace brovanthe {
namespace {

using test_support::packed_bytes;
using test_support::text_cell;

// Gives each code point a cell of its own and leaves the width at its default. A combining mark in
// the text would get its own cell too, so clusters are built with text_cell instead.
std::vector<GridCell> plain_cells(std::u32string_view text) {
  std::vector<GridCell> cells;
  for (char32_t c : text) cells.push_back(text_cell(std::u32string_view(&c, 1)));
  return cells;
}

// Eleven cells: styled a and b at 0 and 1, a wide character and its spacer at 2 and 3, then the
// combined cell, a blank, an emoji, a leading spacer, a coloured blank at 8 and two default
// blanks. The tests rely on these positions.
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
  // Six code points in one cell, the longest cluster in these tests, with all its attributes set
  // as well.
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
  // The styled spacer must come back with its colour and the holding one with its x, so a spacer
  // cannot be rebuilt merely from the wide cell before it.
  return {wide, spacer, text_cell(U"a"), wide, styled_spacer, wide, holding, wide, spacer, wide, spacer};
}

// Only marks the cell as wide; the caller has to add the spacer that follows it.
GridCell wide_cell(std::u32string_view text) {
  GridCell cell = text_cell(text);
  cell.width = CellWidth::wide;
  return cell;
}

// Wide text as agents write it: wide characters with their spacers among
// ASCII, full-width punctuation and emoji, some with a variation selector.
std::vector<GridCell> wide_text_cells(std::size_t wide_characters, std::u32string_view between) {
  const char32_t kWide[] = {U'\u7ec8', U'\u7aef', U'\uff0c', U'\U0001F680', U'\u6e32'};
  GridCell spacer;
  spacer.width = CellWidth::wide_spacer;
  std::vector<GridCell> cells;
  for (std::size_t i = 0; i < wide_characters; ++i) {
    cells.push_back(wide_cell(std::u32string_view(&kWide[i % std::size(kWide)], 1)));
    cells.push_back(spacer);
    // The text goes in after every seventh wide character: once for 9 or 13 of them, five times
    // for 40, and not at all for 3.
    if (i % 7 == 6) {
      for (const GridCell& cell : plain_cells(between)) cells.push_back(cell);
    }
  }
  return cells;
}

std::vector<GridCell> with_cells(std::vector<GridCell> cells, std::initializer_list<GridCell> more) {
  cells.insert(cells.end(), more);
  return cells;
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
      {"all wide", wide_text_cells(61, U"")},
      {"one wide character", wide_text_cells(1, U"")},
      {"wide and ASCII", wide_text_cells(40, U" cat_7 ")},
      {"wide, a combining mark and a variation selector",
       with_cells(wide_text_cells(9, U"ab"),
                  {text_cell(U"e\u0301"), text_cell(U"\u26a0\ufe0f"), text_cell(U"z")})},
      {"wide and two combining marks",
       with_cells(wide_text_cells(9, U"ab"), {text_cell(U"e\u0301\u0302"), text_cell(U"z")})},
      {"wide and a ZWJ cluster",
       with_cells(wide_text_cells(9, U"ab"), {wide_cell(U"\U0001F468\u200d\U0001F469\u200d\U0001F467"),
                                              spacer_cells()[1], text_cell(U"z")})},
      {"wide, trailing blanks", with_cells(wide_text_cells(13, U"x"), {GridCell{}, GridCell{}, GridCell{}})},
      {"wide, trailing coloured blanks",
       with_cells(wide_text_cells(13, U"x"), {spacer_cells()[4], GridCell{}})},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = packed_bytes(c.cells, 42);
    const CompactLine line(bytes.data());
    // Starts with a cell in it, so decode has to replace what the vector held. With no cells to
    // decode, it must end up empty.
    std::vector<GridCell> decoded{text_cell(U"junk")};
    line.decode(c.cells.size(), decoded);
    EXPECT_EQ(decoded, c.cells) << c.name;
    EXPECT_EQ(line.generation(), 42u) << c.name;
    // From any cell on, as a row of a wrapped line is read.
    for (std::size_t first = 0; first < c.cells.size(); ++first) {
      // Sized beforehand, since decode_cells is handed a bare pointer to write through. The first
      // cell may be a spacer whose wide character lies before the part read, as at cell 1 of the
      // single wide character.
      std::vector<GridCell> part(c.cells.size() - first);
      decode_cells(PackedRunReader(line), first, c.cells.size(), part.data());
      EXPECT_EQ(part,
                std::vector<GridCell>(c.cells.begin() + static_cast<std::ptrdiff_t>(first), c.cells.end()))
          << c.name << ", from cell " << first;
    }
  }
}

// Wide text, most of it wide characters and their spacers, takes two bits of
// map a cell where other lines with wide characters take a byte.
TEST(CompactLineTest, WideTextTakesAQuarterOfTheMap) {
  constexpr std::size_t kOneRunBytes = 12;  // the lines are of one style
  struct Case {
    const char* name;
    std::vector<GridCell> cells;
    // Whether the line should get the two-bit map. One cell with two combining marks moves the
    // whole line to a byte a cell, while one with a single variation selector does not.
    bool two_bits;
  };
  const Case cases[] = {
      {"all wide", wide_text_cells(60, U""), true},
      {"wide and ASCII", wide_text_cells(40, U" cat_7 "), true},
      {"wide and a variation selector", with_cells(wide_text_cells(40, U"ab"), {text_cell(U"\u26a0\ufe0f")}),
       true},
      {"wide and two combining marks", with_cells(wide_text_cells(40, U"ab"), {text_cell(U"e\u0301\u0302")}),
       false},
  };
  for (const Case& c : cases) {
    std::size_t text_bytes = 0;
    for (const GridCell& cell : c.cells) {
      if (cell.width == CellWidth::wide_spacer) continue;
      // Adds up UTF-8 lengths, with spacers skipped as they have no text here: U+26A0 with U+FE0F
      // counts 3 + 3 = 6 bytes.
      for (std::size_t i = 0; i < cell.char_count; ++i)
        text_bytes += cell.chars[i] < 0x80 ? 1 : cell.chars[i] < 0x800 ? 2 : cell.chars[i] < 0x10000 ? 3 : 4;
    }
    // The map cannot be asked for directly, so it is what remains of the packed size after taking
    // off an empty line's bytes, the text and the single style run. A second style in a case would
    // add to the runs and throw this sum off.
    const std::size_t map_bytes = packed_bytes(c.cells, 1).size() - packed_bytes(plain_cells(U""), 1).size() -
                                  text_bytes - kOneRunBytes;
    // Four cells share a byte, rounded up: 40 wide characters with their spacers and five times
    // seven ASCII cells make 115 cells, so 29 bytes instead of 115.
    EXPECT_EQ(map_bytes, c.two_bits ? (c.cells.size() + 3) / 4 : c.cells.size()) << c.name;
  }
}

// Default blanks after the last cell shown are left out; blanks between, or
// in a colour of their own, are kept.
TEST(CompactLineTest, StoresCellsUpToTheLastOneShown) {
  GridCell coloured_space = text_cell(U" ");
  coloured_space.bg = GridColor::named(4);
  struct Case {
    const char* name;
    std::vector<GridCell> cells;
    // Counts cells, not characters: three wide characters with their spacers are 6.
    std::size_t stored;
  };
  const Case cases[] = {
      {"text, blanks between and after", with_cells(plain_cells(U"ab  cd"), {GridCell{}, GridCell{}}), 6},
      {"blanks only", std::vector<GridCell>(5), 0},
      {"a coloured space, then a blank", with_cells(plain_cells(U"ab"), {coloured_space, GridCell{}}), 3},
      {"blanks after wide text", with_cells(wide_text_cells(3, U""), {GridCell{}, GridCell{}}), 6},
      {"blanks after a combining mark", with_cells(plain_cells(U"a"), {text_cell(U"e\u0301"), GridCell{}}),
       2},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = packed_bytes(c.cells, 1);
    EXPECT_EQ(CompactLine(bytes.data()).cell_count(), c.stored) << c.name;
  }
}

TEST(CompactLineTest, DecodesToAnyColumnCount) {
  const std::vector<GridCell> original = mixed_cells();
  const std::vector<std::uint8_t> bytes = packed_bytes(original, 1);
  const CompactLine line(bytes.data());
  std::vector<GridCell> cells;
  // Cuts between the wide character at cell 2 and its spacer at cell 3; the wide cell must still
  // come back unchanged.
  line.decode(3, cells);
  EXPECT_EQ(cells, std::vector<GridCell>(original.begin(), original.begin() + 3));
  line.decode(20, cells);
  // Stops the test here if the size is wrong, as the lines below index up to cell 19.
  ASSERT_EQ(cells.size(), 20u);
  // The last packed cell is a default blank that is not stored, so it comes back as padding, just
  // like cell 19 past the original end.
  EXPECT_EQ(cells[10], original[10]);
  EXPECT_EQ(cells[19], GridCell{});
}

}  // namespace
}  // namespace brovanthe
