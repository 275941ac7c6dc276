#include "terminal_core/emulator_model/code_point_width.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace brovanthe {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Nonspacing and enclosing marks, format characters and variation selectors
// of the scripts terminal programs print, in order.
constexpr std::array<Range, 46> kZeroWidth{{
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0900, 0x0902},
    {0x093A, 0x093A},   {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},   {0x0951, 0x0957},
    {0x0CBC, 0x0CBC},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x0EB1, 0x0EB1},
    {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECE},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x20D0, 0x20F0},   {0x302A, 0x302D},   {0x3099, 0x309A},
    {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0x1D167, 0x1D169}, {0x1D17B, 0x1D182},
    {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD}, {0x1F3FB, 0x1F3FF}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xE0100, 0xE01EF},
}};

// East Asian Wide and Fullwidth, and the emoji shown as pictures by default, in order.
constexpr std::array<Range, 38> kWide{{
    {0x1100, 0x115F}, {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC}, {0x23F0, 0x23F0},
    {0x23F3, 0x23F3}, {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653}, {0x267F, 0x267F},
    {0x2693, 0x2693}, {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26CE, 0x26CE}, {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F5}, {0x26FA, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C}, {0x2753, 0x2757},
    {0x2E80, 0x303E}, {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0xA4CF}, {0xA960, 0xA97F},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1FAFF}, {0x20000, 0x3FFFD},
}};

constexpr bool in_order(std::span<const Range> ranges) {
  return std::is_sorted(ranges.begin(), ranges.end(),
                        [](const Range& a, const Range& b) { return a.last < b.first; });
}
static_assert(in_order(kZeroWidth) && in_order(kWide), "a binary search needs the ranges in order");

constexpr bool contains(std::span<const Range> ranges, char32_t c) {
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                      [](char32_t value, const Range& range) { return value < range.first; });
  return after != ranges.begin() && c <= std::prev(after)->last;
}

// Past the table: the ranges searched, marks before wide characters.
constexpr int width_in_ranges(char32_t c) {
  if (c < 0x300) return 1;
  if (contains(kZeroWidth, c)) return 0;
  if (c >= 0x1100 && contains(kWide, c)) return 2;
  return 1;
}

// The planes of most text, looked up in a table built from the ranges when
// the program is compiled: this runs for every character printed past
// ASCII. Blocks of 128 code points of one width take a byte; the others a
// byte a code point.
constexpr char32_t kTabled = 0x20000;
constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kBlocks = kTabled / kBlockSize;
constexpr std::uint8_t kUniform = 0xFC;  // + the width: a block of one width

// Every tabled code point's width, painted from the ranges as width_in_ranges
// reads them: marks over wide characters over the rest.
struct PlainWidths {
  std::array<std::uint8_t, kTabled> of{};
};

constexpr PlainWidths plain_widths() {
  PlainWidths widths;
  for (auto& width : widths.of) width = 1;
  for (const Range& range : kWide) {
    for (char32_t c = range.first; c <= range.last && c < kTabled; ++c) widths.of[c] = 2;
  }
  for (const Range& range : kZeroWidth) {
    for (char32_t c = range.first; c <= range.last && c < kTabled; ++c) widths.of[c] = 0;
  }
  return widths;
}

constexpr bool is_uniform(const PlainWidths& widths, std::size_t block) {
  const std::size_t first = block * kBlockSize;
  for (std::size_t c = first + 1; c < first + kBlockSize; ++c) {
    if (widths.of[c] != widths.of[first]) return false;
  }
  return true;
}

constexpr std::size_t mixed_block_count() {
  const PlainWidths widths = plain_widths();
  std::size_t count = 0;
  for (std::size_t block = 0; block < kBlocks; ++block) count += is_uniform(widths, block) ? 0 : 1;
  return count;
}

constexpr std::size_t kMixedBlocks = mixed_block_count();
static_assert(kMixedBlocks < kUniform, "a block's byte holds its index among the mixed ones");

struct WidthTable {
  std::array<std::uint8_t, kBlocks> blocks{};
  std::array<std::array<std::uint8_t, kBlockSize>, kMixedBlocks> mixed{};
};

constexpr WidthTable build_width_table() {
  const PlainWidths widths = plain_widths();
  WidthTable table;
  std::size_t next_mixed = 0;
  for (std::size_t block = 0; block < kBlocks; ++block) {
    const std::size_t first = block * kBlockSize;
    if (is_uniform(widths, block)) {
      table.blocks[block] = static_cast<std::uint8_t>(kUniform + widths.of[first]);
      continue;
    }
    table.blocks[block] = static_cast<std::uint8_t>(next_mixed);
    for (std::size_t i = 0; i < kBlockSize; ++i) table.mixed[next_mixed][i] = widths.of[first + i];
    ++next_mixed;
  }
  return table;
}

constexpr WidthTable kWidthTable = build_width_table();

}  // namespace

int code_point_width(char32_t c) {
  if (c >= kTabled) return width_in_ranges(c);
  const std::uint8_t block = kWidthTable.blocks[c / kBlockSize];
  if (block >= kUniform) return block - kUniform;
  return kWidthTable.mixed[block][c % kBlockSize];
}

}  // namespace brovanthe
