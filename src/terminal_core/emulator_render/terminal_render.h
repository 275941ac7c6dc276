#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "protocol/terminal_views.h"
#include "terminal_core/emulator_model/terminal_grid.h"
#include "terminal_core/emulator_render/rendered_terminal.h"

namespace brovanthe {

// Renders a window of the grid's lines with final colours and the cursor. With neither `start_line` nor
// `line_limit` the window is every line; with only a limit it is the last `line_limit` lines. A start beyond
// the last line gives an empty window. Reads only: the caller holds whatever lock guards the grid.
//
// The lines take at most `reply_bytes` in a reply (by
// reply_size_bound): a window loses lines at its end, a tail (only a limit
// given) at its start; the offset and the cursor say what was kept.
RenderedTerminal render_terminal(const TerminalGrid& grid, std::optional<std::uint64_t> start_line,
                                 std::optional<std::uint64_t> line_limit,
                                 std::size_t reply_bytes = std::numeric_limits<std::size_t>::max());

// The lines a render covers: first … end − 1.
struct RenderWindow {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

// The window of `line_limit` lines from `start_line`, both as render_terminal takes them.
RenderWindow choose_render_window(std::uint64_t total, std::optional<std::uint64_t> start_line,
                                  std::optional<std::uint64_t> line_limit);

// The window without its lines: the sizes, the offset and where the
// cursor shows.
RenderedTerminal window_frame(const TerminalGrid& grid, const RenderWindow& window);

// The cursor's column when it shows on line `window_line` of the window.
std::optional<std::size_t> cursor_column_on(const SnapshotCursor& cursor, std::uint64_t window_line);

// One grid line as a snapshot shows it: its cells with final colours, the
// colours under the cursor exchanged when it stands on the line, equal wide
// characters side by side fixed up, trailing default blanks dropped.
SnapshotLine render_grid_line(const std::vector<GridCell>& cells, std::size_t columns,
                              const ColorOverrides& overrides, std::optional<std::size_t> cursor_column);

}  // namespace brovanthe
