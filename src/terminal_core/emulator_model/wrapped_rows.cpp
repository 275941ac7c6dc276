#include "terminal_core/emulator_model/wrapped_rows.h"

#include <algorithm>

namespace brovanthe {

std::size_t wrapped_row_count(const PackedRunReader& line, std::size_t columns) {
  const std::size_t cells = line.cell_count();
  // Without wide characters a row holds exactly `columns` cells.
  if (!line.has_wide()) return cells == 0 ? 1 : (cells + columns - 1) / columns;
  std::size_t count = 0;
  lay_out_rows(
      cells, columns, [&](std::size_t cell) { return line.width(cell); },
      [&](const WrappedRow&) {
        ++count;
        return true;
      });
  return count;
}

WrappedRow wrapped_row(const PackedRunReader& line, std::size_t columns, std::size_t row) {
  const std::size_t cells = line.cell_count();
  if (!line.has_wide()) {
    const std::size_t first = std::min(row * columns, cells);
    return {first, std::min(first + columns, cells), false};
  }
  WrappedRow found;
  std::size_t index = 0;
  lay_out_rows(
      cells, columns, [&](std::size_t cell) { return line.width(cell); },
      [&](const WrappedRow& laid) {
        found = laid;
        return index++ < row;
      });
  return found;
}

}  // namespace brovanthe
