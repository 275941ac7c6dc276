/*
 * Turns grid lines into snapshot lines with final colours and plain text, for a chosen window and
 * within a byte budget. render_terminal picks the window, reads and renders its lines one at a
 * time and charges their estimated size to the budget; the lines that fit decide the window that
 * is framed at the end. Within a line the order is colouring, cursor swap, wide character repair,
 * then trimming, as the later steps compare what the earlier ones wrote. Line numbers count the
 * whole grid, with the screen as its last rows.
 */
#include "terminal_core/emulator/terminal_render.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/utf8_text.h"
#include "terminal_core/emulator/terminal_palette.h"
#include "terminal_core/emulator/wide_code_point.h"

namespace brovanthe {
namespace {

// Neither kind is drawn from its own contents: render_grid_line puts a default blank in its place,
// whatever colours the spacer carries.
bool is_spacer(const GridCell& cell) {
  return cell.width == CellWidth::wide_spacer || cell.width == CellWidth::leading_wide_spacer;
}

// The final colours of a cell's colour pair, remembered for the next cell:
// neighbours mostly share their colours.
class ColorResolver {
 public:
  // The overrides are held by reference: they must outlive the resolver and stay unchanged while
  // it is used, since a remembered colour is not resolved again.
  explicit ColorResolver(const ColorOverrides& overrides) : overrides_(overrides) {}

  Rgb faint(const GridColor& shown, const Rgb& fg, const Rgb& bg) const {
    return faint_foreground(overrides_, shown, fg, bg);
  }

  // The result refers to the single remembered slot, so a later call with another colour changes
  // it. The background has a slot of its own, which lets render_cell hold one of each at once.
  const Rgb& foreground(const GridColor& color) {
    // Without the flag, a first colour equal to a default-constructed GridColor would match and
    // return the zeroed Rgb.
    if (!fg_known_ || !(color == fg_)) {
      fg_ = color;
      fg_rgb_ = resolve_cell_color(overrides_, color, true);
      fg_known_ = true;
    }
    return fg_rgb_;
  }
  const Rgb& background(const GridColor& color) {
    if (!bg_known_ || !(color == bg_)) {
      bg_ = color;
      bg_rgb_ = resolve_cell_color(overrides_, color, false);
      bg_known_ = true;
    }
    return bg_rgb_;
  }

 private:
  const ColorOverrides& overrides_;
  GridColor fg_;
  GridColor bg_;
  Rgb fg_rgb_{};
  Rgb bg_rgb_{};
  bool fg_known_ = false;
  bool bg_known_ = false;
};

// Fills `out`, a cell as constructed: rendered in place, as a line holds many.
void render_cell(const GridCell& cell, ColorResolver& colors, SnapshotCell& out) {
  const Rgb& fg = colors.foreground(cell.fg);
  const Rgb& bg = colors.background(cell.bg);
  const bool inverse = cell.attributes.inverse;
  out.fg = inverse ? bg : fg;
  out.bg = inverse ? fg : bg;
  // Runs after the exchange: on an inverse cell the text is painted in the cell's background
  // colour, so that is the one to make faint.
  if (cell.attributes.faint) out.fg = colors.faint(inverse ? cell.bg : cell.fg, out.fg, out.bg);
  // A hidden cell keeps its colours and gives up its text here, so the characters reach neither
  // the cells nor the plain text built from them.
  if (cell.attributes.hidden) {
    out.text.push_back(' ');
  } else if (cell.char_count == 1 && cell.chars[0] < 0x80) {
    out.text.push_back(static_cast<char>(cell.chars[0]));
  } else {
    // With no characters the text stays empty; row_plain_text writes a space for such a cell.
    for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(out.text, cell.chars[i]);
  }
  out.bold = cell.attributes.bold;
  out.italic = cell.attributes.italic;
  out.underlined = cell.attributes.underline != UnderlineStyle::none;
}

// Two equal wide characters side by side are one character and its right half.
void blank_repeated_wide_characters(std::vector<SnapshotCell>& cells) {
  std::size_t i = 0;
  while (i + 1 < cells.size()) {
    const std::string& text = cells[i].text;
    if (starts_with_wide_character(text) && cells[i + 1].text == text) {
      cells[i + 1] = default_blank_cell();
      // Steps over the pair, so a run is paired from the left: four equal wide characters become
      // character, blank, character, blank.
      i += 2;
    } else {
      i += 1;
    }
  }
}

// Component by component: std::array's == calls memcmp, and this runs for every trailing cell.
bool same_rgb(const Rgb& a, const Rgb& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// A space with another background or an underline is visible, so it does not count and stops the
// trimming.
bool is_default_blank(const SnapshotCell& cell) {
  return cell.text.size() == 1 && cell.text[0] == ' ' && same_rgb(cell.fg, kDefaultForeground) &&
         same_rgb(cell.bg, kDefaultBackground) && !cell.bold && !cell.italic && !cell.underlined;
}

void drop_trailing_blanks(std::vector<SnapshotCell>& cells) {
  while (!cells.empty() && is_default_blank(cells.back())) cells.pop_back();
}

// True when an untouched cell renders as a default blank: unless the
// application recoloured the default colours.
bool default_cells_render_blank(const ColorOverrides& overrides) {
  // Final colours are compared, not the presence of an override: one that sets the very same
  // values still counts as blank.
  return same_rgb(resolve_cell_color(overrides, GridColor::named(named_color::kForeground), true),
                  kDefaultForeground) &&
         same_rgb(resolve_cell_color(overrides, GridColor::named(named_color::kBackground), false),
                  kDefaultBackground);
}

}  // namespace

// Holds one space rather than an empty text, as is_default_blank recognises nothing else.
SnapshotCell default_blank_cell() {
  return SnapshotCell{.text = std::string(1, ' '), .fg = kDefaultForeground, .bg = kDefaultBackground};
}

std::vector<SnapshotCell> blank_line_cells(std::size_t count) {
  return std::vector<SnapshotCell>(count, default_blank_cell());
}

// These lines keep all their cells, whereas render_grid_line drops trailing blanks.
std::vector<SnapshotLine> blank_snapshot_lines(std::size_t line_count, std::size_t column_count) {
  return std::vector<SnapshotLine>(line_count, SnapshotLine{blank_line_cells(column_count)});
}

std::string row_plain_text(const SnapshotLine& line) {
  std::string text;
  text.reserve(line.cells.size());
  std::size_t i = 0;
  while (i < line.cells.size()) {
    const std::string& cell_text = line.cells[i].text;
    text += cell_text.empty() ? " " : cell_text;
    // A wide character in the last cell takes the index past the end, which the loop condition
    // allows for.
    i += starts_with_wide_character(cell_text) ? 2 : 1;
  }
  return text;
}

// Both ends are clamped so that first <= end <= total. With 100 lines, a limit of 30 alone gives
// 70 to 100; start 90 with limit 30 gives 90 to 100; start 150 gives the empty window 100 to 100.
RenderWindow choose_render_window(std::uint64_t total, std::optional<std::uint64_t> start_line,
                                  std::optional<std::uint64_t> line_limit) {
  const std::uint64_t limit = line_limit.value_or(total);
  const std::uint64_t first = start_line ? std::min(*start_line, total) : total - std::min(limit, total);
  // Tests for overflow before adding: a huge limit with a nonzero start would otherwise wrap round
  // to a small end.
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
  rendered.line_offset = window.first;

  const GridCursor cursor = grid.cursor();
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  if (cursor.line >= 0) {
    column = std::min<std::uint64_t>(cursor.column, columns == 0 ? 0 : columns - 1);
    row = std::min<std::uint64_t>(static_cast<std::uint64_t>(cursor.line), rows == 0 ? 0 : rows - 1);
  }
  const std::uint64_t line = (total - rows) + row;
  const bool inside = !cursor.hidden && window.first <= line && line < window.end && column < columns;
  rendered.cursor = SnapshotCursor{inside ? line - window.first : 0, column, !inside};
  return rendered;
}

// The hidden flag has to be checked too: window_frame gives a hidden cursor row 0, which would
// otherwise match the window's first line.
std::optional<std::size_t> cursor_column_on(const SnapshotCursor& cursor, std::uint64_t window_line) {
  if (cursor.hidden || cursor.row != window_line) return std::nullopt;
  return static_cast<std::size_t>(cursor.column);
}

SnapshotLine render_grid_line(const std::vector<GridCell>& cells, std::size_t columns,
                              const ColorOverrides& overrides, std::optional<std::size_t> cursor_column) {
  // Cells past the last one that shows would render as default blanks, which
  // are dropped anyway: they are not drawn, and the line owns room for the
  // cells it shows only (a window render holds thousands of lines at once).
  std::size_t end = std::min(columns, cells.size());
  const bool default_cells_vanish = default_cells_render_blank(overrides);
  while (end > 0 && (is_spacer(cells[end - 1]) || (default_cells_vanish && cells[end - 1] == GridCell{})))
    --end;
  // Brings back cells trimmed above so that the cursor has one to stand on: with 3 cells showing
  // and the cursor in column 10, end becomes 11. The indexing of the row below relies on this.
  if (cursor_column && *cursor_column < columns) end = std::max(end, *cursor_column + 1);

  std::vector<SnapshotCell> row;
  row.reserve(end);
  ColorResolver colors(overrides);
  for (std::size_t column = 0; column < end; ++column) {
    if (column < cells.size() && !is_spacer(cells[column])) {
      render_cell(cells[column], colors, row.emplace_back());
    } else {
      row.push_back(default_blank_cell());
    }
  }
  if (cursor_column && *cursor_column < columns) {
    SnapshotCell& under_cursor = row[*cursor_column];
    // A default blank with its colours exchanged is no longer a default blank, so the cursor's
    // cell survives the trimming when it stands past the text.
    std::swap(under_cursor.fg, under_cursor.bg);
  }
  // Must come before the trimming: a repeated wide character at the end of the line becomes a
  // blank here and can then be dropped.
  blank_repeated_wide_characters(row);
  drop_trailing_blanks(row);
  return SnapshotLine{std::move(row)};
}

// Text counts twice, in the cells and in the plain text. A line with the single cell "A" comes to
// 12 + 6 × 2 + 96 + 6 = 126, and an empty line still costs 18, so empty lines use up the budget
// too.
std::size_t reply_size_bound(const SnapshotLine& line, std::string_view plain_text) {
  // {"text":"","fg":[255,255,255],"bg":[255,255,255],"bold":false,"italic":false,"underlined":false},
  constexpr std::size_t kCellMembers = 96;
  constexpr std::size_t kLineMembers = 12;  // {"cells":[]},
  constexpr std::size_t kEscapedByte = 6;
  std::size_t bytes = kLineMembers + kEscapedByte * (plain_text.size() + 1);  // and its line feed
  for (const auto& cell : line.cells) bytes += kCellMembers + kEscapedByte * cell.text.size();
  return bytes;
}

RenderedTerminal render_terminal(const TerminalGrid& grid, std::optional<std::uint64_t> start_line,
                                 std::optional<std::uint64_t> line_limit, std::size_t reply_bytes) {
  const RenderWindow asked = choose_render_window(grid.total_lines(), start_line, line_limit);
  // Placed relative to the asked window, matching the line numbers render_line passes on. The
  // final cursor is worked out again below, as a shortened tail starts at a later line.
  const SnapshotCursor asked_cursor = window_frame(grid, asked).cursor;
  std::vector<SnapshotLine> lines;
  std::vector<std::string> texts;
  lines.reserve(asked.end - asked.first);
  texts.reserve(asked.end - asked.first);
  std::vector<GridCell> cells;
  std::size_t spent = 0;
  // Renders grid line `line`; false once it would go beyond the budget.
  const auto render_line = [&](std::uint64_t line) {
    grid.read_line(line, cells);
    SnapshotLine rendered = render_grid_line(cells, grid.columns(), grid.color_overrides(),
                                             cursor_column_on(asked_cursor, line - asked.first));
    std::string text = row_plain_text(rendered);
    const std::size_t bytes = reply_size_bound(rendered, text);
    // Compared by subtraction, which cannot wrap because spent never exceeds reply_bytes. The
    // first line that does not fit ends the window, even if shorter ones follow, so the kept lines
    // stay contiguous; if it is the very first, the window is empty.
    if (bytes > reply_bytes - spent) return false;
    spent += bytes;
    lines.push_back(std::move(rendered));
    texts.push_back(std::move(text));
    return true;
  };

  RenderWindow kept = asked;
  // A tail is rendered from its last line upwards so that the newest lines get the budget, then
  // put back in order. If 70 to 100 is asked for and ten lines fit, 90 to 100 is kept.
  if (!start_line && line_limit) {
    std::uint64_t line = asked.end;
    while (line > asked.first && render_line(line - 1)) --line;
    kept.first = line;
    std::reverse(lines.begin(), lines.end());
    std::reverse(texts.begin(), texts.end());
  } else {
    std::uint64_t line = asked.first;
    while (line < asked.end && render_line(line)) ++line;
    kept.end = line;
  }

  RenderedTerminal rendered = window_frame(grid, kept);
  rendered.lines = std::move(lines);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Tests the index, not whether the text is empty, so that a leading empty line still gets its
    // line feed.
    if (i > 0) rendered.plain_text += '\n';
    rendered.plain_text += texts[i];
  }
  return rendered;
}

}  // namespace brovanthe
