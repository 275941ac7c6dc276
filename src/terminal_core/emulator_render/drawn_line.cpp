#include "terminal_core/emulator_render/drawn_line.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/utf8_text.h"
#include "protocol/snapshot_line_builder.h"
#include "protocol/snapshot_line_cells.h"
#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/terminal_grid.h"
#include "terminal_core/emulator_model/terminal_palette.h"
#include "terminal_core/emulator_model/wide_code_point.h"

namespace brovanthe {
namespace {

bool is_spacer(CellWidth width) {
  return width == CellWidth::wide_spacer || width == CellWidth::leading_wide_spacer;
}

// Component by component: std::array's == calls memcmp, and this runs for every trailing cell.
bool same_rgb(const Rgb& a, const Rgb& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// True when an untouched cell renders as a default blank: unless the
// application recoloured the default colours.
bool default_cells_render_blank(const ColorOverrides& overrides) {
  return same_rgb(resolve_cell_color(overrides, GridColor::named(named_color::kForeground), true),
                  kDefaultForeground) &&
         same_rgb(resolve_cell_color(overrides, GridColor::named(named_color::kBackground), false),
                  kDefaultBackground);
}

constexpr SnapshotStyle kDefaultBlank{kDefaultForeground, kDefaultBackground};
static_assert(kDefaultBlank == kRightHalfStyle, "a right half is not a default blank");

// Draws a line cell by cell, left to right, into its runs, in styles resolved
// once per run of cells that share one, over the storage of a line drawn
// earlier. Two equal wide characters side by side are one character and its
// right half; a wide character's right half is left out, and with it
// whatever its column holds.
class LineDrawer {
 public:
  LineDrawer(const ColorOverrides& overrides, std::size_t cell_count,
             std::optional<std::size_t> cursor_column, DrawnLine& drawn)
      : overrides_(overrides), builder_(drawn.line, cell_count), cursor_column_(cursor_column) {
    // The caller marks a line that goes on from the one above.
    drawn.line.continues_above = false;
  }

  // The style of the cells added next.
  void set_style(const CellAttributes& attributes, const GridColor& fg, const GridColor& bg) {
    const Rgb& fg_rgb = resolved(fg, true, fg_color_, fg_rgb_);
    const Rgb& bg_rgb = resolved(bg, false, bg_color_, bg_rgb_);
    SnapshotStyle style{.fg = attributes.inverse ? bg_rgb : fg_rgb,
                        .bg = attributes.inverse ? fg_rgb : bg_rgb,
                        .bold = attributes.bold,
                        .italic = attributes.italic,
                        .underlined = attributes.underline != UnderlineStyle::none,
                        .strikeout = attributes.strikeout};
    if (attributes.faint) {
      style.fg = faint_foreground(overrides_, attributes.inverse ? bg : fg, style.fg, style.bg);
    }
    builder_.set_style(style);
    hidden_ = attributes.hidden;
  }

  // A cell of one ASCII character.
  void add_ascii(char character) {
    if (right_half_) return skip_right_half();
    const char shown = hidden_ ? ' ' : character;
    if (cursor_column_ == column_) return add_in_cursor(std::string_view(&shown, 1), false);
    builder_.add_ascii(shown);
    pairable_ = false;
    ++column_;
  }
  // A cell per byte of ASCII text.
  void add_ascii_run(std::string_view text) {
    // No ASCII character pairs with the one before.
    pairable_ = false;
    if (hidden_ || right_half_ || (cursor_column_ && *cursor_column_ < column_ + text.size())) {
      for (const char character : text) add_ascii(character);
      return;
    }
    builder_.add_ascii_run(text);
    column_ += text.size();
  }
  // A cell of any other text: several code points, one beyond ASCII, or none;
  // `wide` when the character takes this column and the next.
  void add_text(std::string_view utf8, bool wide) {
    if (hidden_) return add_ascii(' ');
    if (right_half_) return skip_right_half();
    const bool paired = !wide && pairable_ && utf8 == last_text_ && starts_with_wide_character(utf8);
    if (paired) {
      // The cell before is this character's left half: drawn again as wide, in its own style.
      const SnapshotStyle style = builder_.style();
      builder_.take_back(last_text_.size());
      builder_.set_style(last_style_);
      builder_.add(last_text_, true);
      builder_.set_style(style);
      pairable_ = false;
      ++column_;
      return;
    }
    if (cursor_column_ == column_) return add_in_cursor(utf8, wide);
    builder_.add(utf8, wide);
    remember(utf8, wide);
  }
  // A blank in the default colours whatever the style: the right half of a
  // wide character, the blank left where one did not fit, a cell past the row.
  void add_default_blank() {
    if (right_half_) return skip_right_half();
    const SnapshotStyle style = builder_.style();
    builder_.set_style(kDefaultBlank);
    add_ascii(' ');
    builder_.set_style(style);
  }

  void finish() { builder_.finish(kDefaultBlank); }

 private:
  void skip_right_half() {
    right_half_ = false;
    pairable_ = false;
    ++column_;
  }

  void remember(std::string_view utf8, bool wide) {
    right_half_ = wide;
    pairable_ = !wide;
    if (pairable_) {
      last_text_.assign(utf8);
      last_style_ = builder_.style();
    }
    ++column_;
  }

  // The cell under the cursor, its colours exchanged.
  void add_in_cursor(std::string_view utf8, bool wide) {
    const SnapshotStyle style = builder_.style();
    builder_.set_style(
        SnapshotStyle{style.bg, style.fg, style.bold, style.italic, style.underlined, style.strikeout});
    builder_.add(utf8, wide);
    remember(utf8, wide);
    builder_.set_style(style);
  }

  // Remembered for the next run: neighbouring runs mostly share a colour.
  const Rgb& resolved(const GridColor& color, bool is_foreground, std::optional<GridColor>& last, Rgb& rgb) {
    if (!last || !(*last == color)) {
      last = color;
      rgb = resolve_cell_color(overrides_, color, is_foreground);
    }
    return rgb;
  }

  const ColorOverrides& overrides_;
  SnapshotLineBuilder builder_;
  const std::optional<std::size_t> cursor_column_;
  std::size_t column_ = 0;
  bool hidden_ = false;
  // The next column is the right half of the wide character before it.
  bool right_half_ = false;
  // The last cell is a character that the next, when equal and wide, makes wide.
  bool pairable_ = false;
  std::string last_text_;
  SnapshotStyle last_style_;
  std::optional<GridColor> fg_color_;
  std::optional<GridColor> bg_color_;
  Rgb fg_rgb_{};
  Rgb bg_rgb_{};
};

}  // namespace

void draw_grid_line(std::span<const GridCell> cells, std::size_t columns, const ColorOverrides& overrides,
                    std::optional<std::size_t> cursor_column, DrawnLine& drawn) {
  // Cells past the last one that shows would render as default blanks, which
  // are dropped anyway: they are not drawn, and the line owns room for the
  // cells it shows only (a window render holds thousands of lines at once).
  std::size_t end = std::min(columns, cells.size());
  // Known before the trailing spacer goes with the blanks.
  const bool wraps_early =
      columns > 0 && cells.size() >= columns && cells[columns - 1].width == CellWidth::leading_wide_spacer;
  const bool default_cells_vanish = default_cells_render_blank(overrides);
  while (end > 0 &&
         (is_spacer(cells[end - 1].width) || (default_cells_vanish && cells[end - 1] == GridCell{})))
    --end;
  if (cursor_column && *cursor_column < columns) end = std::max(end, *cursor_column + 1);

  LineDrawer drawer(overrides, end, cursor_column && *cursor_column < columns ? cursor_column : std::nullopt,
                    drawn);
  const GridCell* styled = nullptr;  // the cell whose style the drawer holds
  for (std::size_t column = 0; column < end; ++column) {
    if (column >= cells.size() || is_spacer(cells[column].width)) {
      drawer.add_default_blank();
      continue;
    }
    const GridCell& cell = cells[column];
    if (!styled || !same_style(cell, *styled)) drawer.set_style(cell.attributes, cell.fg, cell.bg);
    styled = &cell;
    if (cell.char_count == 1 && cell.chars[0] < 0x80) {
      drawer.add_ascii(static_cast<char>(cell.chars[0]));
      continue;
    }
    std::string text;
    for (std::size_t i = 0; i < cell.char_count; ++i) append_utf8(text, cell.chars[i]);
    drawer.add_text(text, cell.width == CellWidth::wide);
  }
  drawer.finish();
  drawn.line.wraps_early = wraps_early;
}

bool draw_packed_line(const CompactLine& line, std::size_t columns, const ColorOverrides& overrides,
                      DrawnLine& drawn) {
  PackedRunReader reader(line);
  const std::size_t stored = reader.cell_count();
  if (stored > columns) return false;
  // A read blanks a wide character in the last column, its right half cut off.
  if (stored > 0 && stored == columns && reader.width(stored - 1) == CellWidth::wide) return false;
  // The cells after the stored ones are untouched: drawn only when they show.
  const bool draws_blanks = !default_cells_render_blank(overrides);
  LineDrawer drawer(overrides, draws_blanks ? columns : stored, std::nullopt, drawn);
  PackedRun run;
  while (reader.next(run)) {
    drawer.set_style(run.attributes, run.fg, run.bg);
    if (run.ascii) {
      drawer.add_ascii_run(run.text);
      continue;
    }
    std::size_t position = 0;
    for (std::size_t cell = 0; cell < run.cell_count; ++cell) {
      const std::string_view text = run.cell_text(cell, position);
      if (is_spacer(run.width(cell))) {
        drawer.add_default_blank();
      } else if (text.size() == 1 && run.char_count(cell) == 1) {
        drawer.add_ascii(text[0]);
      } else {
        drawer.add_text(text, run.width(cell) == CellWidth::wide);
      }
    }
  }
  if (draws_blanks) {
    const GridCell blank;
    drawer.set_style(blank.attributes, blank.fg, blank.bg);
    for (std::size_t column = stored; column < columns; ++column) drawer.add_ascii(' ');
  }
  drawer.finish();
  drawn.line.wraps_early =
      stored > 0 && stored == columns && reader.width(stored - 1) == CellWidth::leading_wide_spacer;
  return true;
}

std::string joined_text(std::span<const DrawnLine* const> lines) {
  std::size_t bytes = 0;
  for (const DrawnLine* line : lines) bytes += line->line.text().size() + 1;
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    append_plain_text(lines[i]->line, text);
  }
  return text;
}

void draw_line(const TerminalGrid& grid, std::size_t line, std::optional<std::size_t> cursor_column,
               std::vector<GridCell>& cells, DrawnLine& drawn) {
  const TerminalGrid::StoredLine stored = grid.stored_line(line);
  const bool drawn_packed = stored.packed && !stored.wraps && !cursor_column &&
                            draw_packed_line(*stored.packed, grid.columns(), grid.color_overrides(), drawn);
  if (!drawn_packed) {
    std::span<const GridCell> row = stored.cells;
    if (row.empty()) {
      grid.read_line(line, cells);
      row = cells;
    }
    draw_grid_line(row, grid.columns(), grid.color_overrides(), cursor_column, drawn);
  }
  drawn.line.continues_above = grid.line_continues_above(line);
}

}  // namespace brovanthe
