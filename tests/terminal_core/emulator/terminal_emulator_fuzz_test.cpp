#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "terminal_core/emulator/grid_reading.h"
#include "terminal_core/emulator/tail_renderer.h"
#include "terminal_core/emulator/terminal_emulator.h"
#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {
namespace {

using test_support::read_cells;

// Pieces that real output is made of; the fuzzer strings them together,
// breaks them and fills in numbers, so sequences meet in unusual orders.
const std::vector<std::string> kPieces = {
    "a",
    "hello world",
    "\xe4\xb8\xad",
    "e\xcc\x81",
    "\xf0\x9f\x98\x80",
    "\xcc\x81",
    "\r",
    "\n",
    "\b",
    "\t",
    "\x0e",
    "\x0f",
    "\x1b(0",
    "\x1b(B",
    "\x1b)0",
    "\x1b"
    "7",
    "\x1b"
    "8",
    "\x1b"
    "D",
    "\x1b"
    "E",
    "\x1bH",
    "\x1bM",
    "\x1b"
    "c",
    "\x1b#8",
    "\x1b[#;#H",
    "\x1b[#A",
    "\x1b[#B",
    "\x1b[#C",
    "\x1b[#D",
    "\x1b[#G",
    "\x1b[#d",
    "\x1b[#J",
    "\x1b[#K",
    "\x1b[#X",
    "\x1b[#@",
    "\x1b[#P",
    "\x1b[#L",
    "\x1b[#M",
    "\x1b[#S",
    "\x1b[#T",
    "\x1b[#b",
    "\x1b[#I",
    "\x1b[#Z",
    "\x1b[#;#r",
    "\x1b[r",
    "\x1b[?6h",
    "\x1b[?6l",
    "\x1b[?7l",
    "\x1b[?7h",
    "\x1b[4h",
    "\x1b[4l",
    "\x1b[?25l",
    "\x1b[?47h",
    "\x1b[?47l",
    "\x1b[?1047h",
    "\x1b[?1047l",
    "\x1b[?1049h",
    "\x1b[?1049l",
    "\x1b[?2026h",
    "\x1b[?2026l",
    "\x1b[#;#;#m",
    "\x1b[38:2::#:#:#m",
    "\x1b[4:#m",
    "\x1b[38;5;#m",
    "\x1b[#g",
    "\x1b[6n",
    "\x1b[?#$p",
    "\x1b]4;#;?\x07",
    "\x1b]11;?\x1b\\",
    "\x1b]10;#fff\x07",
    "\x1bP$qm\x1b\\",
    "\x1b[",
    ";",
    ":",
    "\x1b",
    "\x18",
    "\xff",
    "\xe4",
};

std::string fill_numbers(const std::string& piece, std::mt19937& random) {
  std::string out;
  for (char c : piece) {
    if (c != '#') {
      out += c;
      continue;
    }
    // Mostly small values, now and then the edges.
    const unsigned kind = random() % 10;
    const unsigned value = kind < 7 ? random() % 12 : kind < 9 ? random() % 300 : 4294967295u;
    if (kind != 0) out += std::to_string(value);
  }
  return out;
}

std::string random_script(std::mt19937& random) {
  std::string script;
  const std::size_t piece_count = 1 + random() % 60;
  for (std::size_t i = 0; i < piece_count; ++i)
    script += fill_numbers(kPieces[random() % kPieces.size()], random);
  // Mutations: flipped, dropped and doubled bytes.
  const std::size_t mutations = random() % 4;
  for (std::size_t i = 0; i < mutations && !script.empty(); ++i) {
    const std::size_t at = random() % script.size();
    switch (random() % 3) {
      case 0:
        script[at] = static_cast<char>(random());
        break;
      case 1:
        script.erase(at, 1);
        break;
      default:
        script.insert(at, 1, script[at]);
        break;
    }
  }
  return script;
}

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

// A slice runs with every build; BROVANTHE_FUZZ_CASES=1000000 runs the long
// search by hand.
std::size_t cases_or(std::size_t slice) {
  const char* asked = std::getenv("BROVANTHE_FUZZ_CASES");
  return asked != nullptr ? std::strtoull(asked, nullptr, 10) : slice;
}

// Feeds `script` in chunks of random sizes, now and then resizing, and checks
// after each chunk; stops at the first failure. `check` is given how many
// bytes are in.
template <typename Check>
::testing::AssertionResult feed_in_chunks(TerminalEmulator& emulator, std::string_view script,
                                          std::mt19937& random, Check check) {
  std::size_t at = 0;
  while (at < script.size()) {
    const std::size_t chunk = 1 + random() % 64;
    emulator.feed(script.substr(at, chunk));
    at += chunk;
    if (random() % 16 == 0) emulator.resize(1 + random() % 30, 1 + random() % 12);
    if (auto checked = check(std::min(at, script.size())); !checked) return checked;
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

// The tail renderer redraws only the lines whose stamp moved: any edit that
// changes a line without moving its stamp shows as a render that differs
// from one made from scratch.
TEST(TerminalEmulatorFuzzTest, TailRendersEqualRendersFromScratch) {
  // Each case renders twice after every chunk, so fewer run: a quarter of the count asked for.
  const std::size_t cases = cases_or(4000) / 4;
  std::mt19937 random(20261215);
  for (std::size_t n = 0; n < cases; ++n) {
    TerminalEmulator emulator(1 + random() % 30, 1 + random() % 12, random() % 20, 64 + random() % 512);
    TailRenderer renderer;
    const std::uint64_t limit = 1 + random() % 40;
    const std::string script = random_script(random);
    ASSERT_TRUE(feed_in_chunks(
        emulator, script, random,
        [&](std::size_t at) -> ::testing::AssertionResult {
          if (renderer.render(emulator, limit).expanded() == render_terminal(emulator, std::nullopt, limit))
            return ::testing::AssertionSuccess();
          return ::testing::AssertionFailure() << "the render differs " << at << " bytes in";
        }))
        << "case " << n << ", script " << ::testing::PrintToString(script);
    emulator.take_replies();
  }
}

}  // namespace
}  // namespace brovanthe
