#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "terminal_core/grid_cell.h"

namespace brovanthe {

// One scrollback line packed into a single allocation: its UTF-8 text, runs of
// (attributes, colours) and, only for lines with wide or combining characters,
// one byte per cell telling how many code points and which width it has.
// Trailing default blanks are not stored. A line of 80 coloured characters
// takes about 150 bytes where 80 full cells would take over a kilobyte.
class CompactLine {
 public:
  static CompactLine encode(std::span<const GridCell> cells, std::uint64_t generation);

  // Replaces `cells` with `columns` cells: the stored ones, cut or padded with
  // default blanks, so a line stays readable after the column count changed.
  void decode(std::size_t columns, std::vector<GridCell>& cells) const;

  std::uint64_t generation() const;

 private:
  explicit CompactLine(std::unique_ptr<std::uint8_t[]> bytes) : bytes_(std::move(bytes)) {}

  std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace brovanthe
