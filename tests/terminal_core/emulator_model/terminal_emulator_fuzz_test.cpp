#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "terminal_core/emulator_model/fuzz_script.h"
#include "terminal_core/emulator_model/grid_reading.h"
#include "terminal_core/emulator_model/terminal_emulator.h"

namespace brovanthe {
namespace {

using test_support::cases_or;
using test_support::feed_in_chunks;
using test_support::random_script;
using test_support::read_cells;

::testing::AssertionResult grid_is_sound(const TerminalEmulator& emulator) {
  const GridCursor cursor = emulator.cursor();
  if (cursor.line < 0 || static_cast<std::size_t>(cursor.line) >= emulator.rows() ||
      cursor.column >= emulator.columns()) {
    return ::testing::AssertionFailure() << "cursor " << cursor.line << "," << cursor.column << " off the "
                                         << emulator.columns() << "x" << emulator.rows() << " screen";
  }
  std::vector<GridCell> cells;
  for (std::size_t line = 0; line < emulator.total_lines(); ++line) {
    emulator.read_line(line, cells);
    if (cells.size() != emulator.columns()) {
      return ::testing::AssertionFailure() << "line " << line << " has " << cells.size() << " cells";
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const bool wide = cells[column].width == CellWidth::wide;
      const bool spacer = cells[column].width == CellWidth::wide_spacer;
      if ((wide && (column + 1 == cells.size() || cells[column + 1].width != CellWidth::wide_spacer)) ||
          (spacer && (column == 0 || cells[column - 1].width != CellWidth::wide))) {
        return ::testing::AssertionFailure()
               << "broken wide character at line " << line << " column " << column;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalEmulatorFuzzTest, MutatedSequencesKeepTheGridSound) {
  const std::size_t cases = cases_or(3000);
  std::mt19937 random(20261213);
  for (std::size_t n = 0; n < cases; ++n) {
    TerminalEmulator emulator(1 + random() % 30, 1 + random() % 12, random() % 20, 64 + random() % 512);
    const std::string script = random_script(random);
    ASSERT_TRUE(
        feed_in_chunks(emulator, script, random, [&](std::size_t) { return grid_is_sound(emulator); }))
        << "case " << n << ", script " << ::testing::PrintToString(script);
    emulator.take_replies();
  }
}

// Lines a script left on the screen, scrolled off by line feeds, read back
// from the scrollback cell for cell, and the rows that come in are blank:
// clearing and packing a row skip the cells past the last one written, so
// any edit that forgets to count a cell as written loses it or leaves it behind.
TEST(TerminalEmulatorFuzzTest, ScrolledOffLinesReadAsTheyDidOnScreen) {
  const std::size_t cases = cases_or(3000);
  std::mt19937 random(20261214);
  // Cancels a sequence left open, ends a synchronized update, leaves the alternate screen and any
  // scroll region, resets the pen.
  const std::string settle = "\x18\x1b[?2026l\x1b[?1049l\x1b[?47l\x1b[r\x1b[0m";
  for (std::size_t n = 0; n < cases; ++n) {
    const std::size_t rows = 1 + random() % 12;
    TerminalEmulator emulator(1 + random() % 30, rows, rows + random() % 20, 4096);
    const std::string script = random_script(random);
    emulator.feed(script);
    emulator.feed(settle);
    const std::size_t first_row = emulator.scrollback_lines();
    std::vector<std::vector<GridCell>> screen;
    for (std::size_t row = 0; row < rows; ++row) screen.push_back(read_cells(emulator, first_row + row));
    emulator.feed("\x1b[99;1H" + std::string(rows, '\n'));
    const std::size_t kept = std::min(rows, emulator.scrollback_lines());
    const std::size_t blank_row = emulator.scrollback_lines();
    for (std::size_t i = 0; i < kept; ++i) {
      ASSERT_EQ(read_cells(emulator, blank_row - kept + i), screen[rows - kept + i])
          << "case " << n << ", row " << rows - kept + i << ", script " << ::testing::PrintToString(script);
    }
    for (std::size_t row = 0; row < rows; ++row) {
      ASSERT_EQ(read_cells(emulator, blank_row + row), std::vector<GridCell>(emulator.columns()))
          << "case " << n << ", new row " << row << ", script " << ::testing::PrintToString(script);
    }
    emulator.take_replies();
  }
}

// Printed text survives resizes between chunks: read back at the end, the
// rows of each printed line, in order, join to give that line, so no text is
// lost, moved or joined across a line the program ended.
TEST(TerminalEmulatorFuzzTest, ResizesBetweenChunksLoseNoPrintedText) {
  const std::size_t cases = cases_or(400);
  std::mt19937 random(20261216);
  const std::string characters[] = {"a", "b", "c", "x", "y", "z", "0", "9", "\xe4\xb8\xad", "e\xcc\x81"};
  for (std::size_t n = 0; n < cases; ++n) {
    std::vector<std::string> printed(1 + random() % 30);
    std::string script;
    for (std::string& line : printed) {
      for (std::size_t count = random() % 90; count > 0; --count) line += characters[random() % 10];
      script += (&line == &printed.front() ? "" : "\r\n") + line;
    }
    TerminalEmulator emulator(1 + random() % 30, 1 + random() % 12, 100'000);
    // Never between CR and LF: a resize there moves the cursor back onto its
    // character, a row the line feed would not leave, as in any terminal.
    for (std::size_t at = 0; at < script.size();) {
      std::size_t chunk = std::min<std::size_t>(1 + random() % 64, script.size() - at);
      if (script[at + chunk - 1] == '\r') ++chunk;
      emulator.feed(std::string_view(script).substr(at, chunk));
      at += chunk;
      if (random() % 4 == 0) emulator.resize(1 + random() % 30, 1 + random() % 12);
    }
    const std::vector<std::string> rows = test_support::all_line_texts(emulator);
    std::size_t row = 0;
    for (std::size_t line = 0; line < printed.size(); ++line) {
      std::string joined = rows.at(row++);
      while (joined.size() < printed[line].size() && row < rows.size()) joined += rows[row++];
      ASSERT_EQ(joined, printed[line]) << "case " << n << ", line " << line << ", " << emulator.columns()
                                       << " columns, script " << ::testing::PrintToString(script);
    }
    for (; row < rows.size(); ++row) ASSERT_EQ(rows[row], "") << "case " << n << ", row " << row;
  }
}

}  // namespace
}  // namespace brovanthe
