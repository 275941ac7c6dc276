#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/terminal_views.h"
#include "terminal_core/emulator_model/color_overrides.h"
#include "terminal_core/emulator_model/grid_cell.h"

namespace brovanthe {

class CompactLine;
class TerminalGrid;

// A line as drawn. Never changed once drawn, so renders that show the same
// unchanged line share it.
struct DrawnLine {
  SnapshotLine line;
};

// The lines' plain text joined by line feeds, as a render's plain text.
std::string joined_text(std::span<const DrawnLine* const> lines);

// One grid line as a snapshot shows it: its runs with final colours, the
// colours under the cursor exchanged when it stands on the line, equal wide
// characters side by side fixed up, trailing default blanks dropped. Drawn
// into `drawn`, whose storage is reused: what it held is replaced, its mark
// of a line that goes on from the one above cleared.
void draw_grid_line(std::span<const GridCell> cells, std::size_t columns, const ColorOverrides& overrides,
                    std::optional<std::size_t> cursor_column, DrawnLine& drawn);

// The same line drawn straight from its packed form, a run of one style at a
// time: equal to draw_grid_line of the cells a read decodes it to (with no
// cursor). False, and `drawn` left to be drawn over, for a line that only
// decoding shows right: one cut by a narrower screen.
bool draw_packed_line(const CompactLine& line, std::size_t columns, const ColorOverrides& overrides,
                      DrawnLine& drawn);

// Line `line` of the grid as draw_grid_line draws it, from the form the grid
// keeps it in (the packed one only when the cursor is elsewhere), else from
// its cells read into `cells`; marked when it goes on from the line above.
void draw_line(const TerminalGrid& grid, std::size_t line, std::optional<std::size_t> cursor_column,
               std::vector<GridCell>& cells, DrawnLine& drawn);

}  // namespace brovanthe
