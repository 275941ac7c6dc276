#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/protocol/terminal_views.h"
#include "terminal_core/emulator/rendered_terminal.h"
#include "terminal_core/emulator/terminal_grid.h"

namespace brovanthe {

// A blank in the default colours: what an untouched cell renders as.
SnapshotCell default_blank_cell();

// Renders a window of the grid's lines with final colours, the cursor and the
// window's plain text. With neither `start_line` nor `line_limit` the window is
// every line; with only a limit it is the last `line_limit` lines. A start
// beyond the last line gives an empty window. Reads only: the caller holds
// whatever lock guards the grid.
//
// The lines and text take at most `reply_bytes` in a reply (by
// reply_size_bound): a window loses lines at its end, a tail (only a limit
// given) at its start; the offset and the cursor say what was kept.
RenderedTerminal render_terminal(const TerminalGrid& grid, std::optional<std::uint64_t> start_line,
                                 std::optional<std::uint64_t> line_limit,
                                 std::size_t reply_bytes = std::numeric_limits<std::size_t>::max());

// The most a rendered line and its plain text can take in a reply written as
// JSON: every cell's members at their longest, every text byte escaped as \u00XX.
std::size_t reply_size_bound(const SnapshotLine& line, std::string_view plain_text);

// The lines a render covers: first … end − 1.
struct RenderWindow {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

// The window of `line_limit` lines from `start_line`, both as render_terminal takes them.
RenderWindow choose_render_window(std::uint64_t total, std::optional<std::uint64_t> start_line,
                                  std::optional<std::uint64_t> line_limit);

// The window without its lines and text: the sizes, the offset and where the
// cursor shows.
RenderedTerminal window_frame(const TerminalGrid& grid, const RenderWindow& window);

// The cursor's column when it shows on line `window_line` of the window.
std::optional<std::size_t> cursor_column_on(const SnapshotCursor& cursor, std::uint64_t window_line);

// One grid line as a snapshot shows it: its cells with final colours, the
// colours under the cursor exchanged when it stands on the line, equal wide
// characters side by side fixed up, trailing default blanks dropped.
SnapshotLine render_grid_line(const std::vector<GridCell>& cells, std::size_t columns,
                              const ColorOverrides& overrides, std::optional<std::size_t> cursor_column);

// A rendered line's text; the cell after a wide character is left out.
std::string row_plain_text(const SnapshotLine& line);
// The same appended to `text`.
void append_row_plain_text(const SnapshotLine& line, std::string& text);

std::vector<SnapshotCell> blank_line_cells(std::size_t count);
std::vector<SnapshotLine> blank_snapshot_lines(std::size_t line_count, std::size_t column_count);

}  // namespace brovanthe
