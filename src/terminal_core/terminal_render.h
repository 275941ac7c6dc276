#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/protocol/terminal_views.h"
#include "terminal_core/terminal_grid.h"

namespace brovanthe {

// A blank in the default colours: what an untouched cell renders as.
SnapshotCell default_blank_cell();

// Renders a window of the grid's lines with final colours, the cursor and the
// window's plain text. With neither `start_line` nor `line_limit` the window is
// every line; with only a limit it is the last `line_limit` lines. A start
// beyond the last line gives an empty window. `id`, `title`, `target`, `cwd`,
// `command` and `connected` are copied from `session_fields`. Reads only: the
// caller holds whatever lock guards the grid.
TerminalSnapshot render_terminal(const TerminalGrid& grid, const TerminalSnapshot& session_fields,
                                 std::optional<std::uint64_t> start_line,
                                 std::optional<std::uint64_t> line_limit);

// A rendered line's text; the cell after a wide character is left out.
std::string row_plain_text(const SnapshotLine& line);

std::vector<SnapshotCell> blank_line_cells(std::size_t count);
std::vector<SnapshotLine> blank_snapshot_lines(std::size_t line_count, std::size_t column_count);

}  // namespace brovanthe
