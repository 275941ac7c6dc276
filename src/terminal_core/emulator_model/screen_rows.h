#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal_core/emulator_model/grid_cell.h"

namespace brovanthe {

struct ScreenRow {
  std::vector<GridCell> cells;
  // Changes with every change of the cells (TerminalGrid::line_generation).
  std::uint64_t generation = 0;
  // The cells from here on are default blanks (GridCell{}): clearing a row and
  // packing it into the scrollback skip them. An upper bound, never too low.
  std::size_t blank_from = 0;
  // The row reached its last column and the text went on in the next row:
  // the two are one line, which a resize lays out again.
  bool wrapped = false;
};

// A line cut to a narrower screen may end in the left half of a wide
// character; it becomes a blank, so a wide cell is always followed by its spacer.
inline void blank_cut_wide_character(std::vector<GridCell>& cells) {
  if (!cells.empty() && cells.back().width == CellWidth::wide) cells.back() = GridCell{};
}

// The rows of one screen in a ring: scrolling the whole screen moves the
// ring's start, and scrolling a region swaps rows, so no scroll moves a cell.
class ScreenRows {
 public:
  ScreenRows(std::size_t columns, std::size_t rows);

  std::size_t rows() const { return rows_.size(); }
  std::size_t columns() const { return columns_; }
  ScreenRow& operator[](std::size_t row) { return rows_[physical(row)]; }
  const ScreenRow& operator[](std::size_t row) const { return rows_[physical(row)]; }

  // Rows top … bottom move up by one; the top row comes out at the bottom,
  // its cells as they were, for the caller to keep or clear.
  void rotate_up(std::size_t top, std::size_t bottom);
  // Rows top … bottom move down by one; the bottom row comes out at the top.
  void rotate_down(std::size_t top, std::size_t bottom);

  // The rows top to bottom, taken out of the ring.
  std::vector<ScreenRow> take_rows();
  // Starts over with these rows, each `columns` cells wide.
  void assign(std::vector<ScreenRow> rows, std::size_t columns);

 private:
  std::size_t physical(std::size_t row) const {
    const std::size_t index = start_ + row;
    return index < rows_.size() ? index : index - rows_.size();
  }

  std::size_t columns_;
  std::vector<ScreenRow> rows_;
  std::size_t start_ = 0;
};

}  // namespace brovanthe
