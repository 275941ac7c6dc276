/*
 * Cuts a shorter tail out of a render already drawn, so that the grid need not be rendered again.
 * It first checks that the render reaches far enough back and that the lines fit the byte limit,
 * then copies them and shifts the offset and cursor to the new first line.
 */
#include "terminal_core/views/rendered_tail.h"

#include <algorithm>
#include <span>

#include "terminal_core/emulator_render/drawn_line.h"
#include "terminal_core/emulator_render/reply_size_bound.h"

namespace brovanthe {

std::optional<RenderedTerminal> tail_of(const RenderedTail& rendered, std::uint64_t line_count,
                                        std::size_t reply_bytes) {
  const RenderedTerminal& frame = rendered.frame();
  const std::size_t held = rendered.line_count();
  // At offset 0 the render already starts at the first line, so a larger count just gets all of
  // it.
  if (line_count > held && frame.line_offset > 0) return std::nullopt;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(line_count, held));
  const std::size_t dropped = held - kept;
  const std::span<const DrawnLine* const> lines = rendered.lines_from(dropped);

  std::size_t spent = 0;
  for (const DrawnLine* line : lines) {
    spent += reply_size_bound(line->line);
    if (spent > reply_bytes) return std::nullopt;
  }

  RenderedTerminal tail;
  tail.columns = frame.columns;
  tail.rows = frame.rows;
  tail.total_lines = frame.total_lines;
  tail.lines_dropped = frame.lines_dropped;
  tail.line_offset = frame.line_offset + dropped;
  tail.alternate_screen = frame.alternate_screen;
  tail.input_modes = frame.input_modes;
  tail.lines.reserve(kept);
  for (const DrawnLine* line : lines) tail.lines.push_back(line->line);
  const SnapshotCursor& cursor = frame.cursor;
  const bool shows = !cursor.hidden && cursor.row >= dropped;
  // With 200 lines held and 50 asked, 150 are dropped: a cursor on row 170 moves to row 20, and
  // one on row 100 is hidden.
  tail.cursor = SnapshotCursor{shows ? cursor.row - dropped : 0, cursor.column, !shows};
  return tail;
}

}  // namespace brovanthe
