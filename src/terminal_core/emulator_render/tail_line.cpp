/*
 * Captures a grid line as packed bytes in keep, and turns them into a drawn line on the first
 * draw. keep either copies a stored packed line or packs the one row's cells, and its flags tell
 * draw how to read the bytes back. keep takes no lock, so it must be done before other threads can
 * draw.
 */
#include "terminal_core/emulator_render/tail_line.h"

#include <span>

#include "terminal_core/emulator_model/screen_rows.h"
#include "terminal_core/emulator_model/terminal_grid.h"
#include "terminal_core/emulator_model/wrapped_rows.h"

namespace brovanthe {

void TailLine::keep(const TerminalGrid& grid, std::size_t line, std::optional<std::size_t> cursor_column,
                    CompactLineWriter& writer, std::vector<GridCell>& cells) {
  cursor_column_ = cursor_column;
  drawn_.store(false, std::memory_order_relaxed);
  const TerminalGrid::StoredLine stored = grid.stored_line(line);
  // Within a packed logical line, each row but row 0 continues the one above.
  continues_above_ = stored.packed ? stored.row > 0 : grid.line_continues_above(line);
  // A row of a long wrapped line is cut out now: the whole line's bytes,
  // kept by each of its rows in the tail, would cost more than the row packed again.
  constexpr std::size_t kMostWrappedLineBytes = 2048;
  if (stored.packed && (!stored.wraps || stored.packed->packed_bytes() <= kMostWrappedLineBytes)) {
    const std::span<const std::uint8_t> bytes = stored.packed->bytes();
    packed_.assign(bytes.begin(), bytes.end());
    from_cells_ = false;
    wraps_ = stored.wraps;
    row_ = stored.row;
    return;
  }
  // What gets packed below is a single row, even if cut from a wrapped line, so row_ is not
  // consulted.
  wraps_ = false;
  std::span<const GridCell> row = stored.cells;
  if (row.empty()) {
    grid.read_line(line, cells);
    row = cells;
  }
  writer.add(row);
  packed_.resize(writer.packed_bytes());
  writer.finish(0, packed_.data());
  from_cells_ = true;
}

const DrawnLine& TailLine::draw(std::size_t columns, const ColorOverrides& overrides,
                                std::vector<GridCell>& cells) {
  if (drawn_.load(std::memory_order_acquire)) return line_;
  std::lock_guard lock(drawing_lock_);
  // Another thread may have drawn the line while this one waited for the lock.
  if (drawn_.load(std::memory_order_relaxed)) return line_;
  const CompactLine packed(packed_.data());
  if (wraps_) {
    read_wrapped_row(PackedRunReader(packed), columns, row_, false, cells);
    draw_grid_line(cells, columns, overrides, cursor_column_, line_);
  } else if (cursor_column_ || !draw_packed_line(packed, columns, overrides, line_)) {
    packed.decode(columns, cells);
    // Copied bytes may hold more cells than the screen has columns, so decoding can split a wide
    // character at the edge.
    if (!from_cells_) blank_cut_wide_character(cells);
    draw_grid_line(cells, columns, overrides, cursor_column_, line_);
  }
  // Set after drawing, as both draw functions clear this mark.
  line_.line.continues_above = continues_above_;
  // Pairs with the acquire load above: a thread that sees true also sees the finished line_.
  drawn_.store(true, std::memory_order_release);
  return line_;
}

}  // namespace brovanthe
