/*
 * Turns a range of grid lines into a snapshot with resolved colours, a cursor and plain text.
 * render_terminal() picks the range, starts from blank lines and paints the grid's cells over
 * them, then marks the cursor, clears doubled wide characters and trims the line ends. That order
 * matters: the cursor needs untrimmed lines to index into, and the plain text is read from the
 * finished lines.
 */
#include "terminal_core/terminal_render.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "terminal_core/terminal_palette.h"
#include "terminal_core/utf8.h"
#include "terminal_core/wide_code_point.h"

namespace brovanthe {
namespace {

// A half-open range of grid line indices: `end` is the first line left out, and `first` equal to
// `end` is an empty window.
struct Window {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

Window choose_window(std::uint64_t total, std::optional<std::uint64_t> start_line,
                     std::optional<std::uint64_t> line_limit) {
  // With 100 lines, a limit of 24 alone gives 76 to 100; start 90 with limit 24 gives 90 to 100;
  // start 150 gives the empty 100 to 100.
  const std::uint64_t limit = line_limit.value_or(total);
  const std::uint64_t first = start_line ? std::min(*start_line, total) : total - std::min(limit, total);
  // Tested by subtraction because the sum could wrap: a start of 5 with the largest limit would
  // give 4, an end before the start, and the line count taken from it would wrap too.
  const std::uint64_t last_possible = limit > std::numeric_limits<std::uint64_t>::max() - first
                                          ? std::numeric_limits<std::uint64_t>::max()
                                          : first + limit;
  return {first, std::min(total, last_possible)};
}

bool is_spacer(const GridCell& cell) {
  return cell.width == CellWidth::wide_spacer || cell.width == CellWidth::leading_wide_spacer;
}

SnapshotCell render_cell(const GridCell& cell, const ColorOverrides& overrides) {
  SnapshotCell out;
  const Rgb fg = resolve_cell_color(overrides, cell.fg, true);
  const Rgb bg = resolve_cell_color(overrides, cell.bg, false);
  const bool inverse = cell.attributes.inverse;
  // Swapped after both colours are resolved, so each is looked up in its own role before an
  // inverse cell exchanges them.
  out.fg = inverse ? bg : fg;
  out.bg = inverse ? fg : bg;
  if (cell.attributes.hidden) {
    // Hidden text becomes a space but keeps the cell's colours and style flags.
    out.text = " ";
  } else {
    // A cell may hold several code points, all joined into one text; with none the text stays
    // empty, which row_plain_text() writes as a space.
    for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(out.text, cell.chars[i]);
  }
  out.bold = cell.attributes.bold;
  out.italic = cell.attributes.italic;
  out.underlined = cell.attributes.underline != UnderlineStyle::none;
  return out;
}

void render_line(const std::vector<GridCell>& cells, const ColorOverrides& overrides, SnapshotLine& line) {
  for (std::size_t column = 0; column < line.cells.size() && column < cells.size(); ++column) {
    // Spacer cells keep the blank already in the line, as do columns beyond a short row.
    if (!is_spacer(cells[column])) line.cells[column] = render_cell(cells[column], overrides);
  }
}

// Where the cursor lands in the window, if it is shown there.
SnapshotCursor place_cursor(const GridCursor& cursor, std::uint64_t columns, std::uint64_t rows,
                            std::uint64_t total, const Window& window) {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  // A negative cursor line falls back to row 0, column 0.
  if (cursor.line >= 0) {
    column = std::min<std::uint64_t>(cursor.column, columns == 0 ? 0 : columns - 1);
    row = std::min<std::uint64_t>(static_cast<std::uint64_t>(cursor.line), rows == 0 ? 0 : rows - 1);
  }
  const std::uint64_t line = (total - rows) + row;
  // The column is already clamped, so its test fails only for a grid without columns;
  // render_terminal() relies on it when it indexes the cursor's cell.
  const bool inside = !cursor.hidden && window.first <= line && line < window.end && column < columns;
  return SnapshotCursor{inside ? line - window.first : 0, column, !inside};
}

// Two equal wide characters side by side are one character and its right half.
void blank_repeated_wide_characters(SnapshotLine& line) {
  std::size_t i = 0;
  // Written as i + 1 because size() - 1 would wrap on an empty line.
  while (i + 1 < line.cells.size()) {
    const std::string& text = line.cells[i].text;
    if (starts_with_wide_character(text) && line.cells[i + 1].text == text) {
      line.cells[i + 1] = default_blank_cell();
      // Steps over the pair, so four equal wide cells become two characters, each followed by a
      // blank, not one character and three blanks.
      i += 2;
    } else {
      i += 1;
    }
  }
}

// Cuts from the end only: a blank between characters stays, since it holds the column of what
// follows.
void drop_trailing_blanks(SnapshotLine& line) {
  const SnapshotCell blank = default_blank_cell();
  while (!line.cells.empty() && line.cells.back() == blank) line.cells.pop_back();
}

}  // namespace

SnapshotCell default_blank_cell() {
  SnapshotCell cell;
  cell.text = " ";
  cell.fg = kDefaultForeground;
  cell.bg = kDefaultBackground;
  return cell;
}

std::vector<SnapshotCell> blank_line_cells(std::size_t count) {
  return std::vector<SnapshotCell>(count, default_blank_cell());
}

std::vector<SnapshotLine> blank_snapshot_lines(std::size_t line_count, std::size_t column_count) {
  return std::vector<SnapshotLine>(line_count, SnapshotLine{blank_line_cells(column_count)});
}

std::string row_plain_text(const SnapshotLine& line) {
  std::string text;
  std::size_t i = 0;
  while (i < line.cells.size()) {
    const std::string& cell_text = line.cells[i].text;
    text += cell_text.empty() ? " " : cell_text;
    // Skips the right half of a wide character. If trimming removed that half, the index passes
    // the end and the loop stops.
    i += starts_with_wide_character(cell_text) ? 2 : 1;
  }
  return text;
}

TerminalSnapshot render_terminal(const TerminalGrid& grid, const TerminalSnapshot& session_fields,
                                 std::optional<std::uint64_t> start_line,
                                 std::optional<std::uint64_t> line_limit) {
  TerminalSnapshot snapshot;
  snapshot.id = session_fields.id;
  snapshot.title = session_fields.title;
  snapshot.target = session_fields.target;
  snapshot.cwd = session_fields.cwd;
  snapshot.command = session_fields.command;
  snapshot.connected = session_fields.connected;

  const std::uint64_t columns = grid.columns();
  const std::uint64_t rows = grid.rows();
  const std::uint64_t total = grid.total_lines();
  const Window window = choose_window(total, start_line, line_limit);
  snapshot.columns = columns;
  snapshot.rows = rows;
  snapshot.total_lines = total;
  snapshot.line_offset = window.first;

  snapshot.lines = blank_snapshot_lines(window.end - window.first, columns);
  std::vector<GridCell> cells;
  for (std::uint64_t line = window.first; line < window.end; ++line) {
    grid.read_line(line, cells);
    render_line(cells, grid.color_overrides(), snapshot.lines[line - window.first]);
  }

  snapshot.cursor = place_cursor(grid.cursor(), columns, rows, total, window);
  if (!snapshot.cursor.hidden) {
    // The cursor is drawn by exchanging the colours of its cell. This comes before trimming, which
    // could remove the very cell indexed here.
    SnapshotCell& under_cursor = snapshot.lines[snapshot.cursor.row].cells[snapshot.cursor.column];
    std::swap(under_cursor.fg, under_cursor.bg);
  }

  for (SnapshotLine& line : snapshot.lines) {
    // Blanking goes first so that a right half cleared at the end of a line is trimmed as well.
    blank_repeated_wide_characters(line);
    drop_trailing_blanks(line);
  }
  for (std::size_t i = 0; i < snapshot.lines.size(); ++i) {
    // Newlines go between lines, so the last has none after it and an empty window gives empty
    // text.
    if (i > 0) snapshot.plain_text += '\n';
    snapshot.plain_text += row_plain_text(snapshot.lines[i]);
  }
  return snapshot;
}

}  // namespace brovanthe
