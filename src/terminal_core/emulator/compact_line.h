#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "terminal_core/emulator/grid_cell.h"

namespace brovanthe {

// One scrollback line packed into one block of bytes: its UTF-8 text, runs of
// (attributes, colours) and, only for lines with wide or combining characters,
// one byte per cell telling how many code points and which width it has.
// Trailing default blanks are not stored. A line of 80 coloured characters
// takes about 150 bytes where 80 full cells would take over a kilobyte.
// A CompactLine only reads the bytes; whoever wrote them keeps them.
class CompactLine {
 public:
  // `bytes` as CompactLineWriter::finish wrote them.
  explicit CompactLine(const std::uint8_t* bytes) : bytes_(bytes) {}

  // Replaces `cells` with `columns` cells: the stored ones, cut or padded with
  // default blanks, so a line stays readable after the column count changed.
  void decode(std::size_t columns, std::vector<GridCell>& cells) const;

  std::uint64_t generation() const;
  // The number of bytes the line takes.
  std::size_t packed_bytes() const;

 private:
  const std::uint8_t* bytes_;
};

// Packs lines, left to right, into scratch buffers it keeps between lines, so
// a writer that lives as long as its emulator allocates nothing per line:
// scrollback pushes are on the output path.
class CompactLineWriter {
 public:
  // In one pass over the cells: styles are packed only where they change,
  // and a plain ASCII cell costs a byte of text.
  void add(std::span<const GridCell> cells);
  // The bytes that finish will write: the cells added since the last finish,
  // trailing default blanks left out.
  std::size_t packed_bytes() const;
  // Writes the line to `out` (packed_bytes() of room) and starts the next one.
  CompactLine finish(std::uint64_t generation, std::uint8_t* out);
  // Drops the cells added since the last finish.
  void clear();

 private:
  // Starts a run at `column` for the cell's style unless the open run has it already.
  void open_run(const GridCell& cell, std::size_t column);

  struct Sizes {
    std::size_t cells = 0;
    std::size_t runs = 0;
    std::size_t text = 0;
  };

  std::vector<std::uint8_t> runs_;
  std::vector<std::uint8_t> cell_map_;
  std::vector<std::uint8_t> text_;  // grown, never shrunk: its first text_bytes_ are the line's
  std::size_t text_bytes_ = 0;
  std::size_t cell_count_ = 0;
  std::uint16_t run_style_ = 0;  // the open run's packed style and colours
  std::uint32_t run_fg_ = 0;
  std::uint32_t run_bg_ = 0;
  bool has_cell_map_ = false;
  Sizes kept_;  // what remains when the cells after the last non-blank one are cut
};

}  // namespace brovanthe
