/*
 * Checks that a line drawn straight from its packed bytes equals the same line decoded to cells
 * and then drawn, and that packed drawing declines lines that would need cutting. Small builders
 * make grid cells, which are packed; the packed line then goes down two paths, draw_packed_line on
 * one side and decode, blank_cut_wide_character and draw_grid_line on the other. The decoded path
 * is the reference, so expected output is computed, not written out by hand.
 */
#include "terminal_core/emulator_render/drawn_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/grid_reading.h"
#include "terminal_core/emulator_model/screen_rows.h"

namespace brovanthe {
namespace {

using test_support::text_cell;
using test_support::with;

// Makes one cell for each code point, so a combining mark given here would get a cell of its own;
// a character with its marks goes through text_cell whole instead. The default apply changes
// nothing.
std::vector<GridCell> cells_of(
    std::u32string_view text, void (*apply)(GridCell&) = [](GridCell&) {}) {
  std::vector<GridCell> cells;
  for (std::size_t i = 0; i < text.size(); ++i) cells.push_back(with(text_cell(text.substr(i, 1)), apply));
  return cells;
}

std::vector<GridCell> joined(std::initializer_list<std::vector<GridCell>> parts) {
  std::vector<GridCell> cells;
  for (const auto& part : parts) cells.insert(cells.end(), part.begin(), part.end());
  return cells;
}

// Marks only the left half, so the caller has to put spacer() after it: U+4E2D takes two cells,
// the character and its spacer.
GridCell wide(std::u32string_view text) {
  return with(text_cell(text), [](GridCell& c) { c.width = CellWidth::wide; });
}

// The default is the right half of a wide character; leading_wide_spacer instead fills the last
// column when a wide character did not fit there and wrapped.
GridCell spacer(CellWidth width = CellWidth::wide_spacer) {
  GridCell cell;
  cell.width = width;
  return cell;
}

struct StyledLine {
  const char* name;
  std::vector<GridCell> cells;
};

// Each line holds just its own cells, unpadded, so the test can take cells.size() as the narrowest
// width that shows the line uncut.
std::vector<StyledLine> styled_lines() {
  return {
      {"empty", {}},
      {"plain text", cells_of(U"total 4096")},
      {"runs of styles and colour forms",
       joined({cells_of(U"ab",
                        [](GridCell& c) {
                          c.fg = GridColor::named(1);
                          c.attributes.bold = true;
                        }),
               cells_of(U"cd",
                        [](GridCell& c) {
                          c.bg = GridColor::indexed(200);
                          c.attributes.underline = UnderlineStyle::curly;
                        }),
               cells_of(U"ef",
                        [](GridCell& c) {
                          c.fg = GridColor::direct({1, 2, 3});
                          c.attributes.italic = true;
                        }),
               cells_of(U"gh", [](GridCell& c) { c.attributes.strikeout = true; })})},
      {"accented text in two styles",
       joined({cells_of(U"r\u00e9s", [](GridCell& c) { c.attributes.bold = true; }),
               cells_of(U"um\u00e9", [](GridCell& c) { c.fg = GridColor::named(1); })})},
      {"wide characters, combining marks, a character beyond the BMP",
       joined({cells_of(U"r"),
               {wide(U"\u4e2d"), spacer(), text_cell(U"e\u0301\u0302\u0303\u0304\u0305")},
               cells_of(U"sum"),
               {text_cell(U"\U0001F600"), wide(U"\u6587"), spacer()}})},
      {"faint in named, default and direct colours, and faint inverse",
       joined({cells_of(U"n",
                        [](GridCell& c) {
                          c.attributes.faint = true;
                          c.fg = GridColor::named(2);
                        }),
               cells_of(U"d", [](GridCell& c) { c.attributes.faint = true; }),
               cells_of(U"x",
                        [](GridCell& c) {
                          c.attributes.faint = true;
                          c.fg = GridColor::direct({200, 100, 0});
                        }),
               cells_of(U"iv",
                        [](GridCell& c) {
                          // Inverse swaps foreground and background, so both are set, and to
                          // different colours, to show which of them faint acts on.
                          c.attributes.faint = c.attributes.inverse = true;
                          c.fg = GridColor::named(1);
                          c.bg = GridColor::named(4);
                        })})},
      {"hidden text in colours, then an inverse default blank",
       joined({cells_of(U"secret",
                        [](GridCell& c) {
                          c.attributes.hidden = true;
                          c.bg = GridColor::named(4);
                        }),
               {with(GridCell{}, [](GridCell& c) { c.attributes.inverse = true; })}})},
      {"trailing blanks: default-looking ones dropped, a coloured one kept",
       joined({cells_of(U"x"),
               {with(GridCell{},
                     [](GridCell& c) {
                       // These direct colours equal the defaults in value but not in form, so the
                       // blank looks default without being a default cell. It still has to be
                       // drawn, because the coloured blank after it is kept; only the last two
                       // blanks drop off, which leaves three columns.
                       c.fg = GridColor::direct({225, 232, 240});
                       c.bg = GridColor::direct({12, 18, 24});
                     }),
                with(GridCell{}, [](GridCell& c) { c.bg = GridColor::named(3); }), GridCell{}, GridCell{}}})},
      {"spaces in a colour equal to the default background end the line",
       joined({cells_of(U"y"), cells_of(U"   ",
                                        [](GridCell& c) {
                                          // This matches the default background only until a
                                          // palette overrides kBackground with 0,0,0. From then on
                                          // the three spaces differ from the background, so one
                                          // line covers both cases.
                                          c.bg = GridColor::direct({12, 18, 24});
                                        })})},
      {"a wide character that wrapped leaves a leading spacer",
       joined({cells_of(U"abc"), {GridCell{}, spacer(CellWidth::leading_wide_spacer)}})},
      {"the same wide character twice is one character",
       {text_cell(U"\u4e2d"), text_cell(U"\u4e2d"), text_cell(U"z")}},
      {"a cell without a character", {text_cell(U"a"), text_cell(U""), text_cell(U"b")}},
  };
}

// Numbers not listed keep their value-initialised entry, and a number listed twice keeps the later
// colour.
ColorOverrides overrides_with(std::initializer_list<std::pair<std::uint16_t, Rgb>> colours) {
  ColorOverrides overrides{};
  for (const auto& [number, rgb] : colours) overrides[number] = rgb;
  return overrides;
}

// What a read of the packed line gives and the renderer draws from it.
DrawnLine drawn_from_decoded_cells(const CompactLine& line, std::size_t columns,
                                   const ColorOverrides& overrides) {
  std::vector<GridCell> cells;
  line.decode(columns, cells);
  // Has to follow decode and precede drawing: decoding to fewer columns can leave a wide character
  // in the last one without its right half.
  blank_cut_wide_character(cells);
  DrawnLine drawn;
  draw_grid_line(cells, columns, overrides, std::nullopt, drawn);
  return drawn;
}

TEST(DrawPackedLineTest, EqualsDrawingTheDecodedCells) {
  const struct {
    const char* name;
    ColorOverrides overrides;
  } palettes[] = {
      {"palette", {}},
      {"red and dim green overridden",
       overrides_with({{1, {9, 8, 7}}, {named_color::kDimBlack + 2, {1, 1, 1}}})},
      {"default colours overridden",
       overrides_with({{named_color::kForeground, {250, 250, 250}}, {named_color::kBackground, {0, 0, 0}}})},
  };
  // Drawn over whatever the line drawn before left, as the tail renderer reuses lines.
  DrawnLine reused;
  // This line has 38 characters, more than the cells of any styled line, so text or styles that a
  // later draw failed to clear would show up in the comparison.
  draw_grid_line(cells_of(U"a longer line drawn before, \u00e9 included"), 60, {}, std::nullopt, reused);
  for (const StyledLine& line : styled_lines()) {
    // The bytes stay in a named vector for as long as packed, which is made from a bare pointer to
    // them, is in use.
    const std::vector<std::uint8_t> bytes = test_support::packed_bytes(line.cells, 7);
    const CompactLine packed(bytes.data());
    for (const auto& palette : palettes) {
      // The first width ends exactly at the last stored cell, the second leaves five columns past
      // it. The ten cells of "total 4096" are drawn at 10 and 15 columns, the empty line at 0 and
      // 5.
      for (const std::size_t columns : {line.cells.size(), line.cells.size() + 5}) {
        const std::string name =
            std::string(line.name) + ", " + palette.name + ", " + std::to_string(columns);
        const DrawnLine expected = drawn_from_decoded_cells(packed, columns, palette.overrides);
        DrawnLine fresh;
        // A false return means the line was left to decoding, so there would be no drawing to
        // compare.
        ASSERT_TRUE(draw_packed_line(packed, columns, palette.overrides, fresh)) << name;
        EXPECT_EQ(fresh.line, expected.line) << name;
        // The same object passes through every line, palette and width in turn, so each draw
        // starts from the result of the one before.
        ASSERT_TRUE(draw_packed_line(packed, columns, palette.overrides, reused)) << name;
        EXPECT_EQ(reused.line, expected.line) << name;
      }
    }
  }
}

// A screen made narrower cuts stored lines, and only decoding cuts them the
// way a read does (a wide character left without its right half is blanked).
TEST(DrawPackedLineTest, LeavesLinesWiderThanTheScreenToDecoding) {
  const std::vector<GridCell> cells = joined({cells_of(U"ab"), {wide(U"\u4e2d"), spacer()}, cells_of(U"cd")});
  const std::vector<std::uint8_t> bytes = test_support::packed_bytes(cells, 1);
  const CompactLine packed(bytes.data());
  DrawnLine drawn;
  // The line has six cells: a, b, the wide character, its spacer, c and d. Five columns would cut
  // off only d, three would split the wide character, and both are declined; six columns fit and
  // are drawn.
  EXPECT_FALSE(draw_packed_line(packed, 5, {}, drawn));
  EXPECT_FALSE(draw_packed_line(packed, 3, {}, drawn));
  // Here the stored line itself ends in a wide character without its spacer. Its three cells are
  // no wider than the screen, so comparing widths alone would not decline it.
  const std::vector<std::uint8_t> cut_bytes = test_support::packed_bytes(std::span(cells).first(3), 2);
  const CompactLine cut(cut_bytes.data());
  EXPECT_FALSE(draw_packed_line(cut, 3, {}, drawn)) << "a wide character in the last column";
  EXPECT_TRUE(draw_packed_line(packed, 6, {}, drawn));
}

}  // namespace
}  // namespace brovanthe
