#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A logical line laid out at `columns` (≥ 2) a cell at a time, as the cells
// come: a row is full when the next cell does not fit, and a wide character
// never splits. Kept with a line that grows, so its rows are counted without
// laying it out again.
class RowLayout {
 public:
  explicit RowLayout(std::size_t columns) : columns_(columns) {}
  // The layout of `cells` cells of normal width.
  static RowLayout of_narrow(std::size_t cells, std::size_t columns) {
    RowLayout layout(columns);
    layout.add_alike(cells, 1);
    return layout;
  }

  // Lays the next cell out; true when it starts a new row, the row before it
  // ending at column() as it was.
  bool add(CellWidth width) {
    const std::size_t span = span_of(width);
    ++cells_;
    if (column_ + span <= columns_) {
      column_ += span;
      return false;
    }
    ++rows_;
    column_ = span;
    return true;
  }
  // Lays out `count` characters each `span` columns wide, and as many cells
  // (a wide character's spacer is its second), as add does.
  void add_alike(std::size_t count, std::size_t span) {
    if (count == 0) return;
    cells_ += count * span;
    const std::size_t room = (columns_ - column_) / span;
    if (count <= room) {
      column_ += count * span;
      return;
    }
    // The rest fill rows of their own, as many as fit in each.
    const std::size_t rest = count - room;
    const std::size_t per_row = columns_ / span;
    const std::size_t new_rows = (rest - 1) / per_row + 1;
    rows_ += new_rows;
    column_ = span * (rest - (new_rows - 1) * per_row);
  }

  std::size_t rows() const { return rows_; }
  // The columns the last row takes.
  std::size_t column() const { return column_; }
  // The cells laid out.
  std::size_t cells() const { return cells_; }
  std::size_t columns() const { return columns_; }

 private:
  static std::size_t span_of(CellWidth width) {
    // Normal, wide, the spacer beside a wide character, the leading spacer.
    constexpr std::uint8_t kSpans[4] = {1, 2, 0, 1};
    return kSpans[static_cast<unsigned>(width) & 3];
  }

  std::size_t columns_;
  std::size_t rows_ = 1;
  std::size_t column_ = 0;
  std::size_t cells_ = 0;
};

// Lays a logical line of `cell_count` cells out at `columns` as RowLayout
// does. `width_of(cell)` gives each cell's width; calls `row(WrappedRow)` for
// each row, at least one, until it returns false.
template <typename WidthOf, typename RowFn>
void lay_out_rows(std::size_t cell_count, std::size_t columns, WidthOf width_of, RowFn row) {
  RowLayout layout(columns);
  std::size_t first = 0;
  for (std::size_t cell = 0; cell < cell_count; ++cell) {
    const std::size_t column = layout.column();
    if (!layout.add(width_of(cell))) continue;
    if (!row(WrappedRow{first, cell, column < columns})) return;
    first = cell;
  }
  row(WrappedRow{first, cell_count, false});
}

// Lays the cells of a packed line from layout.cells() up to `end` (≤
// line.cell_count()) out into `layout`.
void lay_out_more(const PackedRunReader& line, std::size_t end, RowLayout& layout);

// The rows of a packed logical line at `columns`.
std::size_t wrapped_row_count(const PackedRunReader& line, std::size_t columns);
// Row `row` (< wrapped_row_count) of a packed logical line at `columns`.
WrappedRow wrapped_row(const PackedRunReader& line, std::size_t columns, std::size_t row);
// Replaces `cells` with exactly `columns` cells: row `row` of a packed logical
// line at `columns`, padded with default blanks. `leading_spacer`: the row
// ends in a wide character's placeholder even where the line does not say so
// (a line still open, whose next row begins with it).
void read_wrapped_row(const PackedRunReader& line, std::size_t columns, std::size_t row, bool leading_spacer,
                      std::vector<GridCell>& cells);

}  // namespace brovanthe
