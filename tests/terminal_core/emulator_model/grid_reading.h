#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "terminal_core/emulator_model/terminal_grid.h"

namespace brovanthe::test_support {

inline std::vector<GridCell> read_cells(const TerminalGrid& grid, std::size_t line) {
  std::vector<GridCell> cells;
  grid.read_line(line, cells);
  return cells;
}

// The line's characters without wide-character spacers, trailing spaces cut.
inline std::string line_text(const TerminalGrid& grid, std::size_t line) {
  std::string text;
  for (const GridCell& cell : read_cells(grid, line)) {
    if (cell.width == CellWidth::wide_spacer || cell.width == CellWidth::leading_wide_spacer) continue;
    for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(text, cell.chars[i]);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Every line of the grid, scrollback first.
inline std::vector<std::string> all_line_texts(const TerminalGrid& grid) {
  std::vector<std::string> texts;
  for (std::size_t line = 0; line < grid.total_lines(); ++line) texts.push_back(line_text(grid, line));
  return texts;
}

inline GridCell text_cell(std::u32string_view chars) {
  GridCell cell;
  for (std::size_t i = 0; i < chars.size(); ++i) cell.chars[i] = chars[i];
  cell.char_count = static_cast<std::uint8_t>(chars.size());
  return cell;
}

// `base` as `apply` changes it.
inline GridCell with(GridCell base, void (*apply)(GridCell&)) {
  apply(base);
  return base;
}

// The packed bytes of `cells`; a CompactLine reads them while they live.
inline std::vector<std::uint8_t> packed_bytes(std::span<const GridCell> cells, std::uint64_t generation) {
  CompactLineWriter writer;
  writer.add(cells);
  std::vector<std::uint8_t> bytes(writer.packed_bytes());
  writer.finish(generation, bytes.data());
  return bytes;
}

}  // namespace brovanthe::test_support
