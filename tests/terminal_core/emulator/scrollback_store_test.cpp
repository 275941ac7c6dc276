/*
 * Checks which lines a scrollback store keeps under a line limit and a byte limit, and that its
 * running byte count stays true. Lines are stamped with rising generations, so the stamps left in
 * the store tell which lines survived and in what order. Sizes are given in multiples of one
 * narrow line's packed bytes, which keeps the cases independent of the encoding's fixed cost.
 * Pushing drops lines from the old end, while popping takes them from the new end.
 */
#include "terminal_core/emulator/scrollback_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_core/emulator/grid_reading.h"

namespace brovanthe {
namespace {

CompactLine plain_line(std::size_t width, std::uint64_t generation) {
  const std::vector<GridCell> cells(width, test_support::text_cell(U"x"));
  return CompactLine::encode(cells, generation);
}

// Index 0 is the oldest line, so the stamps come out in the order of pushing.
std::vector<std::uint64_t> kept_generations(const ScrollbackStore& store) {
  std::vector<std::uint64_t> generations;
  for (std::size_t i = 0; i < store.size(); ++i) generations.push_back(store.line(i).generation());
  return generations;
}

// Adds the sizes up afresh, as a check on the total that the store reports for itself.
std::size_t bytes_of_kept_lines(const ScrollbackStore& store) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < store.size(); ++i) bytes += store.line(i).packed_bytes();
  return bytes;
}

constexpr std::size_t kNarrow = 10;
// Measured at run time, and defined before kWide because kWide is computed from it. If a narrow
// line took 30 bytes, kWide would be 70 cells and pack into 90.
const std::size_t kNarrowBytes = plain_line(kNarrow, 0).packed_bytes();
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
  // The expected lists hold only if a wide line weighs exactly three narrow ones, so stop here if
  // the encoding no longer gives that.
  ASSERT_EQ(plain_line(kWide, 0).packed_bytes(), 3 * kNarrowBytes);
  for (const Case& c : cases) {
    ScrollbackStore store(c.line_limit, c.byte_limit);
    std::uint64_t generation = 0;
    for (std::size_t width : c.widths) {
      store.push(plain_line(width, ++generation));
      // Checked after each push, since a limit overrun in between could be gone by the last line.
      EXPECT_LE(store.packed_bytes(), c.byte_limit) << c.name << ", after line " << generation;
      EXPECT_EQ(store.packed_bytes(), bytes_of_kept_lines(store)) << c.name << ", after line " << generation;
    }
    EXPECT_EQ(kept_generations(store), c.kept) << c.name;
  }
}

TEST(ScrollbackStoreTest, TakingBackTheNewestLineFreesItsBytes) {
  ScrollbackStore store(100, 3 * kNarrowBytes);
  for (std::uint64_t generation = 1; generation <= 3; ++generation)
    store.push(plain_line(kNarrow, generation));

  auto newest = store.pop_newest();
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->generation(), 3u);
  EXPECT_EQ(store.packed_bytes(), 2 * kNarrowBytes);

  store.push(plain_line(kNarrow, 4));
  EXPECT_EQ(kept_generations(store), (std::vector<std::uint64_t>{1, 2, 4})) << "the freed room is reused";
  store.push(plain_line(kNarrow, 5));
  EXPECT_EQ(kept_generations(store), (std::vector<std::uint64_t>{2, 4, 5}));

  // Popping an empty store gives an empty optional, which ends the loop.
  while (store.pop_newest()) {
  }
  EXPECT_EQ(store.packed_bytes(), 0u);
}

}  // namespace
}  // namespace brovanthe
