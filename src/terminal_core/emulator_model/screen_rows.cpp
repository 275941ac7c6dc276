/*
 * Scrolls by moving the ring's start when the range is the whole screen, and otherwise by swapping
 * neighbouring rows, which exchanges their cell buffers. Taking the rows out leaves the ring
 * empty, so `assign` must refill it before a row is read again.
 */
#include "terminal_core/emulator_model/screen_rows.h"

#include <utility>

namespace brovanthe {

ScreenRows::ScreenRows(std::size_t columns, std::size_t rows)
    : columns_(columns), rows_(rows, ScreenRow{std::vector<GridCell>(columns), 0}) {}

void ScreenRows::rotate_up(std::size_t top, std::size_t bottom) {
  if (top == 0 && bottom + 1 == rows_.size()) {
    start_ = physical(1);
    return;
  }
  for (std::size_t row = top; row < bottom; ++row) std::swap((*this)[row], (*this)[row + 1]);
}

void ScreenRows::rotate_down(std::size_t top, std::size_t bottom) {
  if (top == 0 && bottom + 1 == rows_.size()) {
    start_ = physical(rows_.size() - 1);
    return;
  }
  // Runs upwards so that the bottom row is carried to the top: rows A B C become C A B.
  for (std::size_t row = bottom; row > top; --row) std::swap((*this)[row], (*this)[row - 1]);
}

std::vector<ScreenRow> ScreenRows::take_rows() {
  std::vector<ScreenRow> rows;
  rows.reserve(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) rows.push_back(std::move((*this)[row]));
  rows_.clear();
  start_ = 0;
  return rows;
}

void ScreenRows::assign(std::vector<ScreenRow> rows, std::size_t columns) {
  rows_ = std::move(rows);
  columns_ = columns;
  start_ = 0;
}

}  // namespace brovanthe
