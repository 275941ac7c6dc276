#include "terminal_core/emulator_model/scrollback_store.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <utility>

namespace brovanthe {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
// Rows of one line carry their index above the line's stamp, which counts
// changes and stays below this; the index stays below the top bit, which
// the screen's rows use (TerminalEmulator::line_generation).
constexpr int kRowStampShift = 48;

}  // namespace

void ScrollbackStore::push_row(std::span<const GridCell> cells, std::uint64_t generation, bool wrapped) {
  if (line_limit_ == 0) {
    // Dropped as it comes: the rows below still move up one.
    ++first_row_;
    ++end_row_;
    return;
  }
  // The placeholder a wide character left at the end of the last row is laid
  // out again where it is needed; kept as a blank when no wide character
  // follows it any more.
  if (open_ && open_leading_spacer_ && (cells.empty() || cells.front().width != CellWidth::wide)) {
    open_line_.add(std::span(&open_spacer_cell_, 1));
    open_line_.keep_all();
  }
  open_leading_spacer_ = wrapped && !cells.empty() && cells.back().width == CellWidth::leading_wide_spacer;
  if (open_leading_spacer_) {
    open_spacer_cell_ = cells.back();
    cells = cells.first(cells.size() - 1);
  }
  // An empty row ending a wrapped line would add no row to it: it is a line of its own.
  const bool empty_end = !wrapped && cells.empty();
  if (open_ && (empty_end || open_line_.cell_count() + cells.size() + 1 > kMostCellsPerLine))
    finish_open_line();
  if (!open_) open_generation_ = generation;
  open_line_.add(cells);
  if (!wrapped) {
    finish_open_line();
    return;
  }
  open_line_.keep_all();
  open_ = true;
  const PackedRunReader reader(open_line_);
  lay_out_more(reader, reader.cell_count(), open_layout_);
}

void ScrollbackStore::finish_open_line() {
  open_ = false;
  const std::size_t line_bytes = open_line_.packed_bytes();
  if (line_bytes > byte_limit_) {
    open_line_.clear();
    open_layout_ = RowLayout(columns_);
    return;
  }
  if (lines_.size() == line_limit_) drop_oldest();
  while (packed_bytes_ + line_bytes > byte_limit_) drop_oldest();
  std::uint8_t* at = reserve(line_bytes);
  // The cells after the last kept one are blanks cut off, never laid out yet.
  const PackedRunReader reader(open_line_);
  lay_out_more(reader, reader.cell_count(), open_layout_);
  const LineEntry entry = entry_of(at, reader, open_layout_.rows());
  open_layout_ = RowLayout(columns_);
  open_line_.finish(open_generation_, at);
  packed_bytes_ += line_bytes;
  lines_.push_back(entry);
  if (lines_.size() == 1 || (dropped_lines_ + lines_.size() - 1) % kLinesPerCheckpoint == 0)
    checkpoints_.push_back(end_row_);
  end_row_ += rows_of(lines_.size() - 1);
}

bool ScrollbackStore::pop_line(PoppedLine& popped) {
  std::vector<GridCell>& cells = popped.cells;
  popped.continues = open_;
  popped.leading_spacer = open_ && open_leading_spacer_;
  if (open_) {
    const PackedRunReader reader(open_line_);
    cells.resize(reader.cell_count());
    decode_cells(reader, 0, cells.size(), cells.data());
    popped.generation = open_generation_;
    open_line_.clear();
    open_ = false;
    open_layout_ = RowLayout(columns_);
    return true;
  }
  if (lines_.empty()) return false;
  const CompactLine line(address_of(lines_.back()));
  cells.resize(line.cell_count());
  decode_cells(PackedRunReader(line), 0, cells.size(), cells.data());
  popped.generation = line.generation();
  // A line pushed in its place may have other rows: the rows after it start elsewhere.
  layout_ = next_layout();
  end_row_ -= rows_of(lines_.size() - 1);
  const std::size_t line_bytes = line.packed_bytes();
  const bool starts_checkpoint = (dropped_lines_ + lines_.size() - 1) % kLinesPerCheckpoint == 0;
  lines_.pop_back();
  if (lines_.empty()) {
    checkpoints_.clear();
  } else if (starts_checkpoint) {
    checkpoints_.pop_back();
  }
  packed_bytes_ -= line_bytes;
  // The newest line is the last one written into the newest block.
  Block& block = blocks_.back();
  block.used -= line_bytes;
  if (--block.lines == 0) {
    release(std::move(block));
    blocks_.pop_back();
  }
  return true;
}

void ScrollbackStore::clear() {
  dropped_lines_ += lines_.size();
  first_row_ = end_row_ + open_rows();
  end_row_ = first_row_;
  lines_.clear();
  checkpoints_.clear();
  packed_bytes_ = 0;
  while (!blocks_.empty()) {
    release(std::move(blocks_.front()));
    blocks_.pop_front();
  }
  open_line_.clear();
  open_ = false;
  open_layout_ = RowLayout(columns_);
  open_leading_spacer_ = false;
}

void ScrollbackStore::set_columns(std::size_t columns) {
  if (columns == columns_) return;
  columns_ = columns;
  layout_ = next_layout();
  checkpoints_.clear();
  std::uint64_t row = first_row_;
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    if (line == 0 || (dropped_lines_ + line) % kLinesPerCheckpoint == 0) checkpoints_.push_back(row);
    LineEntry& entry = lines_[line];
    // A line with wide characters keeps its rows at the width: laid out once here.
    if (entry & kHasWide) {
      const std::size_t rows = wrapped_row_count(PackedRunReader(this->line(line)), columns_);
      entry = (entry & ~kCountMask) | LineEntry{rows} << kCountShift;
    }
    row += rows_of(line);
  }
  end_row_ = row;
  open_layout_ = RowLayout(columns_);
  if (open_) {
    const PackedRunReader reader(open_line_);
    lay_out_more(reader, reader.cell_count(), open_layout_);
  }
}

PackedRunReader ScrollbackStore::reader_of(std::size_t line) const {
  return line == lines_.size() ? PackedRunReader(open_line_) : PackedRunReader(this->line(line));
}

ScrollbackStore::LineEntry ScrollbackStore::entry_of(const std::uint8_t* at, const PackedRunReader& line,
                                                     std::size_t rows) {
  const auto address = reinterpret_cast<LineEntry>(at);
  // Linux maps user space below 2^47 unless a program asks mmap for more.
  assert((address & ~kAddressMask) == 0);
  if (line.has_wide()) return address | LineEntry{rows} << kCountShift | kHasWide;
  return address | LineEntry{line.cell_count()} << kCountShift;
}

std::size_t ScrollbackStore::rows_of(std::size_t line) const { return rows_of_entry(lines_[line]); }

std::size_t ScrollbackStore::rows_of_entry(LineEntry entry) const {
  const std::size_t count = (entry & kCountMask) >> kCountShift;
  if (entry & kHasWide) return count;
  return count == 0 ? 1 : (count + columns_ - 1) / columns_;
}

namespace {

// The line a thread last found a row in, by its number among every line ever kept, and where its
// rows start: a reader going through rows in order finds the next in a step or two.
struct FoundRow {
  std::uint64_t layout = 0;
  std::uint64_t line = 0;
  std::uint64_t start = 0;
};
thread_local FoundRow last_found;

}  // namespace

std::uint64_t ScrollbackStore::next_layout() {
  static std::atomic<std::uint64_t> layouts{0};
  return layouts.fetch_add(1, std::memory_order_relaxed) + 1;
}

ScrollbackStore::RowPlace ScrollbackStore::place_of(std::size_t row) const {
  const std::uint64_t wanted = first_row_ + row;
  if (wanted >= end_row_) return {lines_.size(), static_cast<std::size_t>(wanted - end_row_)};
  FoundRow& found = last_found;
  std::optional<RowPlace> place;
  std::uint64_t start = 0;
  if (found.layout == layout_ && found.line >= dropped_lines_ &&
      found.line - dropped_lines_ < lines_.size() && found.start <= wanted) {
    start = found.start;
    place = walk_to(wanted, static_cast<std::size_t>(found.line - dropped_lines_), start);
  }
  if (!place) {
    const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), wanted);
    const auto checkpoint = static_cast<std::size_t>(after - checkpoints_.begin()) - 1;
    std::size_t line = 0;
    if (checkpoint > 0) {
      const std::uint64_t first_block = dropped_lines_ / kLinesPerCheckpoint;
      line = static_cast<std::size_t>((first_block + checkpoint) * kLinesPerCheckpoint - dropped_lines_);
    }
    start = checkpoints_[checkpoint];
    place = walk_to(wanted, line, start);
  }
  found = {layout_, dropped_lines_ + place->line, start};
  return *place;
}

std::optional<ScrollbackStore::RowPlace> ScrollbackStore::walk_to(std::uint64_t wanted, std::size_t line,
                                                                  std::uint64_t& start) const {
  const std::size_t end = std::min(lines_.size(), line + kLinesPerCheckpoint);
  // Walked with an iterator: indexing a deque costs a division a step.
  for (auto entry = lines_.begin() + static_cast<std::ptrdiff_t>(line); line < end; ++entry, ++line) {
    const std::size_t rows = rows_of_entry(*entry);
    if (wanted < start + rows) return RowPlace{line, static_cast<std::size_t>(wanted - start)};
    start += rows;
  }
  return std::nullopt;
}

void ScrollbackStore::read_row(std::size_t row, std::vector<GridCell>& cells) const {
  const RowPlace place = place_of(row);
  const bool open_spacer =
      place.line == lines_.size() && place.row + 1 == open_rows() && open_leading_spacer_;
  read_wrapped_row(reader_of(place.line), columns_, place.row, open_spacer, cells);
}

std::uint64_t ScrollbackStore::row_generation(std::size_t row) const {
  const RowPlace place = place_of(row);
  const std::uint64_t stamp = place.line == lines_.size() ? open_generation_ : line(place.line).generation();
  return stamp | static_cast<std::uint64_t>(place.row) << kRowStampShift;
}

std::optional<ScrollbackStore::PackedRow> ScrollbackStore::packed_row(std::size_t row) const {
  const RowPlace place = place_of(row);
  if (place.line == lines_.size()) return std::nullopt;
  return PackedRow{.line = line(place.line), .row = place.row, .wraps = rows_of(place.line) != 1};
}

void ScrollbackStore::drop_oldest() {
  const std::size_t rows = rows_of(0);
  packed_bytes_ -= line(0).packed_bytes();
  lines_.pop_front();
  ++dropped_lines_;
  first_row_ += rows;
  if (lines_.empty()) {
    checkpoints_.clear();
  } else if (dropped_lines_ % kLinesPerCheckpoint == 0) {
    checkpoints_.pop_front();
  } else {
    checkpoints_.front() += rows;
  }
  if (--blocks_.front().lines == 0) {
    release(std::move(blocks_.front()));
    blocks_.pop_front();
  }
}

std::uint8_t* ScrollbackStore::reserve(std::size_t size) {
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < size) {
    Block block;
    if (spare_.capacity >= size) {
      block = std::exchange(spare_, Block{});
    } else {
      block.capacity = std::max(kBlockBytes, size);
      block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(block.capacity);
    }
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  std::uint8_t* at = block.bytes.get() + block.used;
  block.used += size;
  ++block.lines;
  return at;
}

void ScrollbackStore::release(Block block) {
  if (block.capacity != kBlockBytes || spare_.capacity != 0) return;
  block.used = 0;
  block.lines = 0;
  spare_ = std::move(block);
}

}  // namespace brovanthe
