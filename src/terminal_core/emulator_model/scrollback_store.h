#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/grid_cell.h"
#include "terminal_core/emulator_model/wrapped_rows.h"

namespace brovanthe {

// The lines that scrolled off the top of the screen, oldest first, bounded in
// lines and in packed bytes: a push drops the oldest lines until the new one
// fits. A line larger than the whole byte limit is not kept.
//
// A line is kept whole as the program printed it: rows the screen wrapped at
// its last column are one logical line, and rows are laid out at the current
// width only when read. So a resize rewraps the scrollback by counting each
// line's rows (from the cell count kept beside its address, or a scan of its
// cell widths when it holds wide characters), never by packing lines again.
// The rows are numbered through a checkpoint every 64 lines, so a row is
// found by a binary search and a walk of at most 64 lines, for 1/8 byte a line;
// readers mostly go through rows in order, and the row after the last one a
// thread found is found from there.
//
// The newest line stays open while its rows wrap: it is held in a writer,
// still readable, and packed when a row ends it. Lines are packed one after
// another into blocks of 64 KiB, so a push and the drop of the oldest line
// cost no allocation of their own: a block is taken when the newest one is
// full and given back when its last line is dropped.
class ScrollbackStore {
 public:
  // 100,000 lines of 80 coloured columns pack into about 20 MB, so ordinary
  // output only ever meets the line limit; but 1,000 columns with a style
  // change in every cell take about 15 KB a line, 1.5 GB at the line limit.
  static constexpr std::size_t kDefaultByteLimit = 64 * 1024 * 1024;
  // A line's cell count is kept in 15 bits beside its address: a longer
  // wrapped line is kept as several, which rewrap each on their own.
  static constexpr std::size_t kMostCellsPerLine = 0x7FFF;

  ScrollbackStore(std::size_t line_limit, std::size_t columns, std::size_t byte_limit = kDefaultByteLimit)
      : line_limit_(line_limit), byte_limit_(byte_limit), columns_(columns), layout_(next_layout()) {}

  // Adds a row scrolled off the screen, `generation` its stamp. A `wrapped`
  // row goes on in the next one pushed, as one logical line.
  void push_row(std::span<const GridCell> cells, std::uint64_t generation, bool wrapped);
  // True when the newest line's last row wrapped: the screen's top row goes on with it.
  bool newest_continues() const { return open_; }
  struct PoppedLine {
    std::vector<GridCell> cells;
    std::uint64_t generation = 0;
    bool continues = false;       // its last row wrapped
    bool leading_spacer = false;  // … before a wide character that did not fit
  };
  // Takes the newest logical line out whole, for a resize to lay out again.
  // False when there is none.
  bool pop_line(PoppedLine& popped);

  // Forgets every line, the open one too, as dropped: a row number taken
  // earlier points at no kept row.
  void clear();

  // Lays the rows out at `columns` from now on.
  void set_columns(std::size_t columns);
  std::size_t columns() const { return columns_; }

  // Rows at the current width.
  std::size_t row_count() const { return static_cast<std::size_t>(end_row_ - first_row_) + open_rows(); }
  // Replaces `cells` with exactly columns() cells of row `row` (< row_count()).
  void read_row(std::size_t row, std::vector<GridCell>& cells) const;
  // A stamp of the row's cells at the current width; it also tells
  // row_continues, which holds for every row of a line but its first.
  std::uint64_t row_generation(std::size_t row) const;
  bool row_continues(std::size_t row) const { return place_of(row).row > 0; }
  // A row of a packed line: the line, which of its rows at the current width
  // this is (read_wrapped_row reads it), and whether it has more than one.
  struct PackedRow {
    CompactLine line;
    std::size_t row = 0;
    bool wraps = false;
  };
  // Nothing for a row of the open line, which is not packed yet.
  std::optional<PackedRow> packed_row(std::size_t row) const;
  // Rows dropped from the oldest end at the current width: what a row number
  // taken earlier has moved by.
  std::uint64_t dropped_rows() const { return first_row_; }

  // Kept logical lines, the open one not counted.
  std::size_t line_count() const { return lines_.size(); }
  CompactLine line(std::size_t index) const { return CompactLine(address_of(lines_[index])); }
  std::size_t limit() const { return line_limit_; }
  // The bytes of the kept lines (what the byte limit bounds).
  std::size_t packed_bytes() const { return packed_bytes_; }

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t lines = 0;
  };
  // Where a row is: in line `line` (line_count() for the open one), its `row`th row.
  struct RowPlace {
    std::size_t line = 0;
    std::size_t row = 0;
  };
  static constexpr std::size_t kLinesPerCheckpoint = 64;

  std::size_t rows_of(std::size_t line) const;
  std::size_t rows_of_entry(std::uint64_t entry) const;
  PackedRunReader reader_of(std::size_t line) const;
  RowPlace place_of(std::size_t row) const;
  // Row `wanted` (numbered as first_row_ is) within 64 lines from `line`, whose rows begin at
  // `start`; `start` ends as the found line's.
  std::optional<RowPlace> walk_to(std::uint64_t wanted, std::size_t line, std::uint64_t& start) const;
  // A number no other layout of any store had.
  static std::uint64_t next_layout();
  void finish_open_line();
  void drop_oldest();
  // Room for `size` bytes at the end of the newest block.
  std::uint8_t* reserve(std::size_t size);
  // Gives an emptied block back, keeping one of the usual size for the next.
  void release(Block block);

  std::size_t line_limit_;
  std::size_t byte_limit_;
  std::size_t columns_;
  std::size_t packed_bytes_ = 0;
  // A line is its address in the low 48 bits (all a user-space address
  // takes) and above it its cell count, or, when it holds a wide character,
  // its rows at the current width, laid out as it was kept and again on a
  // resize: a row's place is found from these alone, reading 8 contiguous
  // bytes a line and never a line's cells.
  using LineEntry = std::uint64_t;
  static LineEntry entry_of(const std::uint8_t* at, const PackedRunReader& line, std::size_t rows);
  static const std::uint8_t* address_of(LineEntry entry) {
    return reinterpret_cast<const std::uint8_t*>(entry & kAddressMask);
  }
  static constexpr LineEntry kAddressMask = (LineEntry{1} << 48) - 1;
  static constexpr int kCountShift = 48;
  static constexpr LineEntry kCountMask = LineEntry{kMostCellsPerLine} << kCountShift;
  static constexpr LineEntry kHasWide = LineEntry{1} << 63;
  std::deque<LineEntry> lines_;
  std::deque<Block> blocks_;  // the oldest lines' block first
  Block spare_;

  CompactLineWriter open_line_;
  std::uint64_t open_generation_ = 0;
  bool open_ = false;
  // The open line's last row ended in the placeholder of a wide character
  // that went on in the next row: shown until the line goes on.
  bool open_leading_spacer_ = false;
  GridCell open_spacer_cell_;
  // The open line's rows at the current width, laid out as its rows come.
  RowLayout open_layout_{columns_};
  std::size_t open_rows() const { return open_ ? open_layout_.rows() : 0; }

  // Rows are numbered from the first row ever kept at this width. Checkpoint
  // j holds where the lines numbered (dropped_lines_ / 64 + j) · 64 and on
  // start, or the first kept line if it is later.
  std::uint64_t dropped_lines_ = 0;
  std::uint64_t first_row_ = 0;
  std::uint64_t end_row_ = 0;  // after the last packed line
  std::deque<std::uint64_t> checkpoints_;
  // Changed with the width and when a line is taken back. Under one layout a line's number among
  // every line ever kept always names where the same rows start: lines are only added at the end
  // and dropped from the front.
  std::uint64_t layout_;
};

}  // namespace brovanthe
