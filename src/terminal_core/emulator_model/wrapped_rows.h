#pragma once

#include <cstddef>

#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/grid_cell.h"

namespace brovanthe {

// One row of a logical line laid out at a width: cells first … end − 1, and
// whether the row ends in the placeholder of a wide character that did not fit.
struct WrappedRow {
  std::size_t first_cell = 0;
  std::size_t end_cell = 0;
  bool leading_spacer = false;
};

// Lays a logical line of `cell_count` cells out at `columns` (≥ 2) as the
// screen would have printed it: a row is full when the next cell does not
// fit, and a wide character never splits. `width_of(cell)` gives each cell's
// width; calls `row(WrappedRow)` for each row, at least one, until it returns
// false.
template <typename WidthOf, typename RowFn>
void lay_out_rows(std::size_t cell_count, std::size_t columns, WidthOf width_of, RowFn row) {
  std::size_t first = 0;
  std::size_t column = 0;
  for (std::size_t cell = 0; cell < cell_count; ++cell) {
    const CellWidth width = width_of(cell);
    const std::size_t span = width == CellWidth::wide ? 2 : width == CellWidth::wide_spacer ? 0 : 1;
    if (column + span <= columns) {
      column += span;
      continue;
    }
    if (!row(WrappedRow{first, cell, column < columns})) return;
    first = cell;
    column = span;
  }
  row(WrappedRow{first, cell_count, false});
}

// The rows of a packed logical line at `columns`.
std::size_t wrapped_row_count(const PackedRunReader& line, std::size_t columns);
// Row `row` (< wrapped_row_count) of a packed logical line at `columns`.
WrappedRow wrapped_row(const PackedRunReader& line, std::size_t columns, std::size_t row);

}  // namespace brovanthe
