#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "terminal_core/emulator/grid_cell.h"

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
  // The size of the line's one allocation.
  std::size_t packed_bytes() const;

 private:
  friend class CompactLineWriter;
  explicit CompactLine(std::unique_ptr<std::uint8_t[]> bytes) : bytes_(std::move(bytes)) {}

  std::unique_ptr<std::uint8_t[]> bytes_;
};

// Packs lines, left to right, into scratch buffers it keeps between lines, so
// a writer that lives as long as its emulator allocates only the lines
// themselves: scrollback pushes are on the output path.
class CompactLineWriter {
 public:
  // In one pass over the cells: styles are packed only where they change,
  // and a plain ASCII cell costs a byte of text.
  void add(std::span<const GridCell> cells);
  // The cells added since the last finish, trailing default blanks left out.
  CompactLine finish(std::uint64_t generation);

 private:
  // Starts a run for the cell's style unless the open run has it already.
  void open_run(const GridCell& cell);

  struct Sizes {
    std::size_t cells = 0;
    std::size_t runs = 0;
    std::size_t text = 0;
  };

  std::vector<std::uint8_t> runs_;
  std::vector<std::uint8_t> cell_map_;
  std::vector<std::uint8_t> text_;
  std::size_t cell_count_ = 0;
  std::uint16_t run_style_ = 0;  // the open run's packed style and colours
  std::uint32_t run_fg_ = 0;
  std::uint32_t run_bg_ = 0;
  bool has_cell_map_ = false;
  Sizes kept_;  // what remains when the cells after the last non-blank one are cut
};

}  // namespace brovanthe
