/*
 * Turns a range of grid lines into a snapshot that fits a byte budget. The range is chosen first,
 * then a frame with the sizes, modes and cursor is built for it, and the lines are drawn one by
 * one until the budget runs out. render_terminal builds the frame twice: once for the range asked
 * for, to place the cursor while drawing, and once for the range that fitted, so that offset and
 * cursor match the lines returned. Cursor rows in a snapshot count from the first line of its
 * range, not of the grid.
 */
#include "terminal_core/emulator_render/terminal_render.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "terminal_core/emulator_render/drawn_line.h"
#include "terminal_core/emulator_render/reply_size_bound.h"

namespace brovanthe {

RenderWindow choose_render_window(std::uint64_t total, std::optional<std::uint64_t> start_line,
                                  std::optional<std::uint64_t> line_limit) {
  const std::uint64_t limit = line_limit.value_or(total);
  // With 100 lines and only a limit of 30, the window starts at 70. A limit of 500 is cut to 100
  // first, as the unsigned subtraction would otherwise wrap.
  const std::uint64_t first = start_line ? std::min(*start_line, total) : total - std::min(limit, total);
  // Stops at the largest value instead of wrapping: start 10 with the largest limit would
  // otherwise sum to 9, an end before the start.
  const std::uint64_t last_possible = limit > std::numeric_limits<std::uint64_t>::max() - first
                                          ? std::numeric_limits<std::uint64_t>::max()
                                          : first + limit;
  return {first, std::min(total, last_possible)};
}

RenderedTerminal window_frame(const TerminalGrid& grid, const RenderWindow& window) {
  RenderedTerminal rendered;
  const std::uint64_t columns = grid.columns();
  const std::uint64_t rows = grid.rows();
  const std::uint64_t total = grid.total_lines();
  rendered.columns = columns;
  rendered.rows = rows;
  rendered.total_lines = total;
  rendered.lines_dropped = grid.lines_dropped();
  rendered.line_offset = window.first;
  rendered.alternate_screen = grid.alternate_screen();
  const InputModes modes = grid.input_modes();
  rendered.input_modes = SnapshotInputModes{.application_cursor_keys = modes.application_cursor_keys,
                                            .application_keypad = modes.application_keypad,
                                            .mouse_reports = static_cast<std::uint64_t>(modes.mouse_reports),
                                            .mouse_sgr = modes.mouse_sgr};

  const GridCursor cursor = grid.cursor();
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  // A cursor above the screen is put at row 0, column 0; past the right or bottom edge it is held
  // on the last cell. The zero tests keep `columns - 1` and `rows - 1` from wrapping on an empty
  // grid.
  if (cursor.line >= 0) {
    column = std::min<std::uint64_t>(cursor.column, columns == 0 ? 0 : columns - 1);
    row = std::min<std::uint64_t>(static_cast<std::uint64_t>(cursor.line), rows == 0 ? 0 : rows - 1);
  }
  const std::uint64_t line = (total - rows) + row;
  const bool inside = !cursor.hidden && window.first <= line && line < window.end && column < columns;
  // A cursor outside the window is reported as hidden at row 0, but keeps its column.
  rendered.cursor = SnapshotCursor{inside ? line - window.first : 0, column, !inside};
  return rendered;
}

std::optional<std::size_t> cursor_column_on(const SnapshotCursor& cursor, std::uint64_t window_line) {
  if (cursor.hidden || cursor.row != window_line) return std::nullopt;
  return static_cast<std::size_t>(cursor.column);
}

SnapshotLine render_grid_line(const std::vector<GridCell>& cells, std::size_t columns,
                              const ColorOverrides& overrides, std::optional<std::size_t> cursor_column) {
  DrawnLine drawn;
  draw_grid_line(cells, columns, overrides, cursor_column, drawn);
  // The move is needed: returning a member of a local would copy the line.
  return std::move(drawn.line);
}

RenderedTerminal render_terminal(const TerminalGrid& grid, std::optional<std::uint64_t> start_line,
                                 std::optional<std::uint64_t> line_limit, std::size_t reply_bytes) {
  const RenderWindow asked = choose_render_window(grid.total_lines(), start_line, line_limit);
  const SnapshotCursor asked_cursor = window_frame(grid, asked).cursor;
  std::vector<SnapshotLine> lines;
  lines.reserve(asked.end - asked.first);
  std::vector<GridCell> cells;
  std::size_t spent = 0;
  // Renders grid line `line`; false once it would go beyond the budget.
  const auto render_line = [&](std::uint64_t line) {
    DrawnLine drawn;
    // The cursor is matched against the window asked for, since what will be kept is not known
    // yet.
    draw_line(grid, line, cursor_column_on(asked_cursor, line - asked.first), cells, drawn);
    const std::size_t bytes = reply_size_bound(drawn.line);
    // `spent` stays within `reply_bytes`, so this subtraction cannot wrap, whereas adding `bytes`
    // to `spent` could overflow under the default, unlimited budget.
    if (bytes > reply_bytes - spent) return false;
    spent += bytes;
    lines.push_back(std::move(drawn.line));
    return true;
  };

  RenderWindow kept = asked;
  if (!start_line && line_limit) {
    std::uint64_t line = asked.end;
    while (line > asked.first && render_line(line - 1)) --line;
    kept.first = line;
    std::reverse(lines.begin(), lines.end());
  } else {
    std::uint64_t line = asked.first;
    while (line < asked.end && render_line(line)) ++line;
    kept.end = line;
  }

  // Built again because the kept window may start later or end sooner; a cursor on a line that was
  // cut becomes hidden here.
  RenderedTerminal rendered = window_frame(grid, kept);
  rendered.lines = std::move(lines);
  return rendered;
}

}  // namespace brovanthe
