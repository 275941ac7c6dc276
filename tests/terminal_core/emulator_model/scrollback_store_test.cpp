#include "terminal_core/emulator_model/scrollback_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "terminal_core/emulator_model/grid_reading.h"
#include "terminal_core/emulator_model/wrapped_rows.h"

namespace brovanthe {
namespace {

// Adds a line of `width` letters to the writer; returns its packed size.
std::size_t add_plain_line(CompactLineWriter& writer, std::size_t width) {
  const std::vector<GridCell> cells(width, test_support::text_cell(U"x"));
  writer.add(cells);
  return writer.packed_bytes();
}

std::size_t plain_line_bytes(std::size_t width) {
  CompactLineWriter writer;
  return add_plain_line(writer, width);
}

void push_plain_line(ScrollbackStore& store, std::size_t width, std::uint64_t generation) {
  const std::vector<GridCell> cells(width, test_support::text_cell(U"x"));
  store.push_row(cells, generation, false);
}

std::vector<std::uint64_t> kept_generations(const ScrollbackStore& store) {
  std::vector<std::uint64_t> generations;
  for (std::size_t i = 0; i < store.line_count(); ++i) generations.push_back(store.line(i).generation());
  return generations;
}

std::size_t bytes_of_kept_lines(const ScrollbackStore& store) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < store.line_count(); ++i) bytes += store.line(i).packed_bytes();
  return bytes;
}

constexpr std::size_t kNarrow = 10;
const std::size_t kNarrowBytes = plain_line_bytes(kNarrow);
// One more letter is one more byte, so this line packs into three narrow lines' bytes.
const std::size_t kWide = kNarrow + 2 * kNarrowBytes;

TEST(ScrollbackStoreTest, KeepsTheNewestLinesWithinBothLimits) {
  struct Case {
    const char* name;
    std::size_t line_limit;
    std::size_t byte_limit;
    std::vector<std::size_t> widths;  // pushed in order, stamped 1, 2, ...
    std::vector<std::uint64_t> kept;
  };
  const Case cases[] = {
      {"line limit", 3, 100 * kNarrowBytes, {kNarrow, kNarrow, kNarrow, kNarrow, kNarrow}, {3, 4, 5}},
      {"byte limit", 100, 3 * kNarrowBytes, {kNarrow, kNarrow, kNarrow, kNarrow, kNarrow}, {3, 4, 5}},
      {"byte limit not reached", 100, 3 * kNarrowBytes + 1, {kNarrow, kNarrow, kNarrow}, {1, 2, 3}},
      {"a wide line drops as many old lines as it needs",
       100,
       4 * kNarrowBytes,
       {kNarrow, kNarrow, kNarrow, kNarrow, kWide},
       {4, 5}},
      {"a line larger than the byte limit is not kept",
       100,
       2 * kNarrowBytes,
       {kNarrow, kNarrow, kWide, kNarrow},
       {2, 4}},
      {"no scrollback", 0, 100 * kNarrowBytes, {kNarrow, kNarrow}, {}},
  };
  ASSERT_EQ(plain_line_bytes(kWide), 3 * kNarrowBytes);
  for (const Case& c : cases) {
    ScrollbackStore store(c.line_limit, 80, c.byte_limit);
    std::uint64_t generation = 0;
    for (std::size_t width : c.widths) {
      push_plain_line(store, width, ++generation);
      EXPECT_LE(store.packed_bytes(), c.byte_limit) << c.name << ", after line " << generation;
      EXPECT_EQ(store.packed_bytes(), bytes_of_kept_lines(store)) << c.name << ", after line " << generation;
    }
    EXPECT_EQ(kept_generations(store), c.kept) << c.name;
  }
}

TEST(ScrollbackStoreTest, TakingBackTheNewestLineFreesItsBytes) {
  ScrollbackStore store(100, 80, 3 * kNarrowBytes);
  for (std::uint64_t generation = 1; generation <= 3; ++generation)
    push_plain_line(store, kNarrow, generation);

  ScrollbackStore::PoppedLine newest;
  ASSERT_TRUE(store.pop_line(newest));
  EXPECT_EQ(newest.generation, 3u);
  EXPECT_EQ(store.packed_bytes(), 2 * kNarrowBytes);

  push_plain_line(store, kNarrow, 4);
  EXPECT_EQ(kept_generations(store), (std::vector<std::uint64_t>{1, 2, 4})) << "the freed room is reused";
  push_plain_line(store, kNarrow, 5);
  EXPECT_EQ(kept_generations(store), (std::vector<std::uint64_t>{2, 4, 5}));

  while (store.pop_line(newest)) {
  }
  EXPECT_EQ(store.packed_bytes(), 0u);
}

TEST(ScrollbackStoreTest, LinesReadBackAcrossBlocksAsTheyArePushedDroppedAndTakenBack) {
  // Enough lines of varied widths to fill many blocks, one line larger than a
  // block among them, and pushes mixed with take-backs at the newest end.
  constexpr std::size_t kLineLimit = 3000;
  constexpr std::size_t kHuge = 65535;
  const auto width_of = [](std::uint64_t generation) {
    return generation == 4000 ? kHuge : static_cast<std::size_t>(generation % 300 + 1);
  };
  ScrollbackStore store(kLineLimit, 80);
  ScrollbackStore::PoppedLine popped;
  std::vector<std::uint64_t> expected;
  std::uint64_t generation = 0;
  const auto push = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      ++generation;
      push_plain_line(store, width_of(generation), generation);
      expected.push_back(generation);
      if (expected.size() > kLineLimit) expected.erase(expected.begin());
    }
  };
  push(5000);
  for (int i = 0; i < 2500; ++i) {
    ASSERT_TRUE(store.pop_line(popped));
    ASSERT_EQ(popped.generation, expected.back());
    expected.pop_back();
  }
  push(1000);
  ASSERT_EQ(kept_generations(store), expected);
  EXPECT_EQ(store.packed_bytes(), bytes_of_kept_lines(store));
  std::vector<GridCell> cells;
  for (std::size_t i = 0; i < store.line_count(); ++i) {
    const std::size_t width = width_of(expected[i]);
    store.line(i).decode(width + 1, cells);
    ASSERT_EQ(cells[width - 1], test_support::text_cell(U"x")) << "line " << expected[i];
    ASSERT_EQ(cells[width], GridCell{}) << "line " << expected[i];
  }
}

// Rows read at any width are the kept lines laid out at it, through pushes of
// wrapped and ended rows, drops of the oldest lines past many checkpoints,
// lines taken back, clears with a line still open, and one line longer than a
// packed line holds.
TEST(ScrollbackStoreTest, RowsAtEachWidthAreTheKeptLinesLaidOut) {
  constexpr std::size_t kLineLimit = 150;
  constexpr std::size_t kPushWidth = 20;
  ScrollbackStore store(kLineLimit, kPushWidth);
  std::deque<std::string> kept;  // the logical lines, the open one last
  bool open = false;
  std::mt19937 random(5);
  char letter = 'a';
  const auto push = [&](std::size_t length, bool wrapped) {
    std::string text;
    std::vector<GridCell> cells;
    for (std::size_t i = 0; i < length; ++i) {
      letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
      text += letter;
      cells.push_back(test_support::text_cell(std::u32string(1, static_cast<char32_t>(letter))));
    }
    store.push_row(cells, 1, wrapped);
    // An empty row ending a line is a line of its own, as is what would not fit.
    if (open && (wrapped || length > 0) && kept.back().size() + length < ScrollbackStore::kMostCellsPerLine) {
      kept.back() += text;
    } else {
      kept.push_back(text);
    }
    open = wrapped;
    if (kept.size() > kLineLimit + (open ? 1 : 0)) kept.pop_front();
  };
  // Every row read against `kept` laid out at `width`: in a random order, then from the last row
  // back, then in order, as readers jump about and page through the rows.
  const auto check_rows = [&](std::size_t width, const std::string& when) {
    std::vector<std::string> expected;
    for (const std::string& line : kept) {
      for (std::size_t at = 0; at == 0 || at < line.size(); at += width)
        expected.push_back(line.substr(at, width));
    }
    ASSERT_EQ(store.row_count(), expected.size()) << when;
    std::vector<std::size_t> order(expected.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t row = expected.size(); row-- > 0;) order.push_back(row);
    for (std::size_t row = 0; row < expected.size(); ++row) order.push_back(row);
    std::vector<GridCell> cells;
    for (const std::size_t row : order) {
      store.read_row(row, cells);
      ASSERT_EQ(cells.size(), width);
      std::string text;
      for (const GridCell& cell : cells) {
        if (cell != GridCell{}) text += static_cast<char>(cell.chars[0]);
      }
      ASSERT_EQ(text, expected[row]) << "row " << row << " " << when;
    }
  };
  for (int round = 0; round < 40; ++round) {
    // The last rows read taken back and others pushed in their place: the rows after them start
    // elsewhere.
    if (round % 4 == 3) {
      for (int taken = 0; taken < 1 + round % 3 && !kept.empty(); ++taken) {
        ScrollbackStore::PoppedLine popped;
        ASSERT_TRUE(store.pop_line(popped));
        kept.pop_back();
      }
      open = false;
    }
    for (int i = 0; i < 20; ++i) {
      const bool wrapped = random() % 3 == 0;
      push(wrapped ? kPushWidth : random() % (kPushWidth + 1), wrapped);
    }
    if (round == 13 || round == 30) {
      push(kPushWidth, true);
      // Row numbers taken before the clear point past every kept row.
      const std::uint64_t numbered = store.dropped_rows() + store.row_count();
      store.clear();
      kept.clear();
      open = false;
      EXPECT_EQ(store.dropped_rows(), numbered) << "round " << round;
      EXPECT_EQ(store.row_count(), 0u);
      EXPECT_EQ(store.packed_bytes(), 0u);
      EXPECT_FALSE(store.newest_continues());
    }
    check_rows(kPushWidth, "in round " + std::to_string(round));
  }
  for (int i = 0; i < 2000; ++i) push(kPushWidth, true);  // 40,000 cells
  push(3, false);

  for (const std::size_t width : {7, 20, 64, 5}) {
    store.set_columns(width);
    check_rows(width, "at " + std::to_string(width));
  }
}

// A character as a program prints it: its code points and its columns.
struct PrintedCharacter {
  std::u32string chars;
  std::size_t width = 1;
};
using PrintedLine = std::vector<PrintedCharacter>;

// The rows a screen `columns` wide prints `line` into, each but the last
// wrapped: a wide character that does not fit leaves a leading spacer.
std::vector<std::vector<GridCell>> printed_rows(const PrintedLine& line, std::size_t columns) {
  std::vector<std::vector<GridCell>> rows(1);
  std::size_t column = 0;
  for (const PrintedCharacter& character : line) {
    if (column + character.width > columns) {
      if (column < columns) {
        GridCell spacer;
        spacer.width = CellWidth::leading_wide_spacer;
        rows.back().push_back(spacer);
      }
      rows.emplace_back();
      column = 0;
    }
    GridCell cell = test_support::text_cell(character.chars);
    if (character.width == 2) {
      cell.width = CellWidth::wide;
      rows.back().push_back(cell);
      GridCell spacer;
      spacer.width = CellWidth::wide_spacer;
      rows.back().push_back(spacer);
    } else {
      rows.back().push_back(cell);
    }
    column += character.width;
  }
  return rows;
}

// A row as text: "." a blank, ">" a leading spacer; trailing blanks cut.
std::string row_text(std::span<const GridCell> cells) {
  std::string text;
  for (const GridCell& cell : cells) {
    if (cell.width == CellWidth::wide_spacer) continue;
    if (cell.width == CellWidth::leading_wide_spacer) {
      text += '>';
    } else if (cell == GridCell{}) {
      text += '.';
    } else {
      for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(text, cell.chars[i]);
    }
  }
  return text.substr(0, text.find_last_not_of('.') + 1);
}

// Rows of lines with wide characters are found from the layout each line
// keeps at the width: they must be the lines printed afresh at that width
// while the newest line grows a row at a time, lines are dropped past many
// checkpoints, taken back and cleared, and after every resize. Wide
// characters meet the last column, and some cells carry combining marks.
TEST(ScrollbackStoreTest, RowsOfLinesWithWideCharactersAreTheLinesPrintedAtEachWidth) {
  constexpr std::size_t kLineLimit = 150;
  constexpr std::size_t kPushWidth = 20;
  const PrintedCharacter kCharacters[] = {
      {U"a", 1}, {U"b", 1}, {U"中", 2}, {U"文", 2}, {U"😀", 2}, {U"e\u0301", 1}, {U"⚠\uFE0F", 1}, {U"-", 1},
  };
  ScrollbackStore store(kLineLimit, kPushWidth);
  std::deque<PrintedLine> kept;  // the ended lines
  // The line being printed: its first `pushed` rows scrolled into the store
  // as its open line, the others still on the screen.
  PrintedLine printing;
  std::size_t pushed = 0;
  std::mt19937 random(7);
  const auto check_rows = [&](std::size_t columns, const std::string& when) {
    std::vector<std::string> expected;
    std::vector<bool> continues;
    // Per row: nothing for the open line's, else whether its line wraps.
    std::vector<std::optional<bool>> packed_wraps;
    for (const PrintedLine& line : kept) {
      const auto rows = printed_rows(line, columns);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        expected.push_back(row_text(rows[i]));
        continues.push_back(i > 0);
        packed_wraps.push_back(rows.size() > 1);
      }
    }
    const auto open_rows = printed_rows(printing, columns);
    for (std::size_t i = 0; i < pushed; ++i) {
      expected.push_back(row_text(open_rows[i]));
      continues.push_back(i > 0);
      packed_wraps.push_back(std::nullopt);
    }
    ASSERT_EQ(store.row_count(), expected.size()) << when;
    ASSERT_EQ(store.newest_continues(), pushed > 0) << when;
    std::vector<GridCell> cells;
    for (std::size_t row = 0; row < expected.size(); ++row) {
      store.read_row(row, cells);
      ASSERT_EQ(cells.size(), columns) << when;
      ASSERT_EQ(row_text(cells), expected[row]) << "row " << row << ", " << when;
      ASSERT_EQ(store.row_continues(row), continues[row]) << "row " << row << ", " << when;
      const auto packed = store.packed_row(row);
      ASSERT_EQ(packed.has_value(), packed_wraps[row].has_value()) << "row " << row << ", " << when;
      if (!packed) continue;
      ASSERT_EQ(packed->wraps, *packed_wraps[row]) << "row " << row << ", " << when;
      ASSERT_EQ(packed->row > 0, continues[row]) << "row " << row << ", " << when;
      read_wrapped_row(PackedRunReader(packed->line), columns, packed->row, false, cells);
      ASSERT_EQ(row_text(cells), expected[row]) << "packed row " << row << ", " << when;
    }
  };
  // Prints `length` more characters of the line; the rows it fills scroll
  // into the store, and an ended line scrolls in whole.
  const auto print = [&](std::size_t length, bool end_line) {
    for (std::size_t i = 0; i < length; ++i)
      printing.push_back(kCharacters[random() % std::size(kCharacters)]);
    auto rows = printed_rows(printing, kPushWidth);
    const std::size_t to_push = end_line ? rows.size() : rows.size() - 1;
    for (std::size_t i = pushed; i < to_push; ++i) {
      const bool last = i + 1 == rows.size();
      if (last) rows[i].resize(kPushWidth, GridCell{});  // a row scrolls off with its blanks
      store.push_row(rows[i], 1, !last);
    }
    pushed = to_push;
    if (!end_line) return;
    kept.push_back(std::move(printing));
    if (kept.size() > kLineLimit) kept.pop_front();
    printing.clear();
    pushed = 0;
  };
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 20; ++i) print(random() % 45, random() % 4 != 0);
    check_rows(kPushWidth, "round " + std::to_string(round));
    if (round % 4 == 3) {
      ScrollbackStore::PoppedLine popped;
      ASSERT_TRUE(store.pop_line(popped));
      if (pushed > 0) {
        printing.clear();
        pushed = 0;
      } else {
        kept.pop_back();
      }
    }
    if (round == 13 || round == 30) {
      print(30, false);
      store.clear();
      kept.clear();
      printing.clear();
      pushed = 0;
    }
  }
  print(5, true);
  for (const std::size_t width : {7, 2, 20, 33, 3}) {
    store.set_columns(width);
    check_rows(width, "at " + std::to_string(width));
  }
}

}  // namespace
}  // namespace brovanthe
