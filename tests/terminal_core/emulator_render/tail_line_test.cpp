#include "terminal_core/emulator_render/tail_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_core/emulator_model/terminal_emulator.h"

namespace brovanthe {
namespace {

// The same grid read cell by cell, as a grid that keeps no line in a stored form.
class CellsOnlyGrid final : public TerminalGrid {
 public:
  explicit CellsOnlyGrid(const TerminalGrid& grid) : grid_(grid) {}

  std::size_t columns() const override { return grid_.columns(); }
  std::size_t rows() const override { return grid_.rows(); }
  std::size_t scrollback_lines() const override { return grid_.scrollback_lines(); }
  void read_line(std::size_t line, std::vector<GridCell>& cells) const override {
    grid_.read_line(line, cells);
  }
  std::uint64_t line_generation(std::size_t line) const override { return grid_.line_generation(line); }
  bool line_continues_above(std::size_t line) const override { return grid_.line_continues_above(line); }
  GridCursor cursor() const override { return grid_.cursor(); }
  const ColorOverrides& color_overrides() const override { return grid_.color_overrides(); }
  bool alternate_screen() const override { return grid_.alternate_screen(); }

 private:
  const TerminalGrid& grid_;
};

// Lines of every kind in the scrollback and on the screen: styles, colour
// forms, faint and hidden text, wide and combining characters, a wide
// character at the right edge, a line wrapped where a wide character did not
// fit, a long line wrapped onto many, trailing coloured blanks.
TerminalEmulator styled_emulator() {
  TerminalEmulator emulator(12, 4, 20);
  std::string long_line = "\x1b[35m";
  for (int i = 0; i < 800; ++i) long_line += i % 9 == 0 ? "a\xe4\xb8\xad" : "\xe6\x96\x87";
  emulator.feed(long_line + "\x1b[0m\r\n");
  emulator.feed(
      "\x1b[31mred\x1b[0m \x1b[1;4mbold\x1b[0m\r\n"
      "\x1b[2mfaint\x1b[0m \x1b[7minv\x1b[0m\r\n"
      "\x1b[8mhidden\x1b[0m\x1b[38;2;1;2;3m rgb\x1b[0m\r\n"
      "\xe4\xb8\xad\xe6\x96\x87 e\xcc\x81\xcc\x82 \xf0\x9f\x98\x80\r\n"
      "0123456789\xe4\xb8\xad\r\n"
      "\x1b[32mabcdefghijk\xe4\xb8\xad\xe6\x96\x87\x1b[0m e\xcc\x81 \xe6\x96\x87 \xf0\x9f\x98\x80 end\r\n"
      "\x1b[44mblue   \x1b[0m\r\n"
      "\x1b]4;1;rgb:00/ff/00\x07\x1b[31mgreen now\x1b[0m\r\n"
      "plain line\r\n"
      "cursor\x1b[1;3H");
  return emulator;
}

// A kept line is drawn from its own copy, so what it shows is the grid as it
// was when kept: later output, a resize and new colours change nothing.
TEST(TailLineTest, DrawsTheLineAsKeptWhateverTheGridDidSince) {
  const struct {
    const char* name;
    std::size_t columns;  // the screen's when the lines are kept
    bool cells_only;
  } cases[] = {
      {"stored forms", 12, false},
      {"stored forms, screen made narrower", 7, false},
      {"cells only", 12, true},
      {"cells only, screen made narrower", 7, true},
  };
  for (const auto& c : cases) {
    TerminalEmulator emulator = styled_emulator();
    if (c.columns != emulator.columns()) emulator.resize(c.columns, emulator.rows());
    const CellsOnlyGrid cells_only(emulator);
    const TerminalGrid& grid = c.cells_only ? static_cast<const TerminalGrid&>(cells_only) : emulator;
    const ColorOverrides overrides = grid.color_overrides();

    struct Kept {
      std::string name;
      TailLine line;
      DrawnLine expected;
    };
    std::vector<Kept> kept(grid.total_lines() * 2);
    CompactLineWriter writer;
    std::vector<GridCell> cells;
    for (std::size_t line = 0; line < grid.total_lines(); ++line) {
      for (const std::optional<std::size_t> cursor :
           {std::optional<std::size_t>(), std::optional<std::size_t>(2)}) {
        Kept& entry = kept[line * 2 + (cursor ? 1 : 0)];
        entry.name = std::string(c.name) + ", line " + std::to_string(line) + (cursor ? ", cursor" : "");
        draw_line(grid, line, cursor, cells, entry.expected);
        entry.line.keep(grid, line, cursor, writer, cells);
      }
    }
    emulator.feed("\x1b]104\x07\x1b]11;#102030\x07\x1b[2J\x1b[H\x1b[42mnew\r\n\r\n\r\n\r\n\r\n");
    emulator.resize(c.columns + 3, 3);
    for (Kept& entry : kept) {
      const DrawnLine& drawn = entry.line.draw(c.columns, overrides, cells);
      EXPECT_EQ(drawn.line, entry.expected.line) << entry.name;
    }
  }
}

// A line kept again in the storage of one drawn before shows only the new line.
TEST(TailLineTest, KeptAgainShowsOnlyTheNewLine) {
  const TerminalEmulator emulator = styled_emulator();
  CompactLineWriter writer;
  std::vector<GridCell> cells;
  TailLine reused;
  for (std::size_t line = 0; line < emulator.total_lines(); ++line) {
    reused.keep(emulator, line, std::nullopt, writer, cells);
    DrawnLine expected;
    draw_line(emulator, line, std::nullopt, cells, expected);
    const DrawnLine& drawn = reused.draw(emulator.columns(), emulator.color_overrides(), cells);
    EXPECT_EQ(drawn.line, expected.line) << "line " << line;
  }
}

}  // namespace
}  // namespace brovanthe
