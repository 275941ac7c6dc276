#include "terminal_core/emulator_render/drawn_line.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/utf8_text.h"
#include "terminal_core/emulator_model/compact_line.h"
#include "terminal_core/emulator_model/terminal_grid.h"
#include "terminal_core/emulator_model/terminal_palette.h"
#include "terminal_core/emulator_model/wide_code_point.h"
#include "terminal_core/emulator_render/snapshot_lines.h"

namespace brovanthe {
namespace {

bool is_spacer(CellWidth width) {
  return width == CellWidth::wide_spacer || width == CellWidth::leading_wide_spacer;
}

// Component by component: std::array's == calls memcmp, and this runs for every trailing cell.
bool same_rgb(const Rgb& a, const Rgb& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

bool is_default_blank(const SnapshotCell& cell) {
  return cell.text.size() == 1 && cell.text[0] == ' ' && same_rgb(cell.fg, kDefaultForeground) &&
         same_rgb(cell.bg, kDefaultBackground) && !cell.bold && !cell.italic && !cell.underlined &&
         !cell.strikeout;
}

// True when an untouched cell renders as a default blank: unless the
// application recoloured the default colours.
bool default_cells_render_blank(const ColorOverrides& overrides) {
  return same_rgb(resolve_cell_color(overrides, GridColor::named(named_color::kForeground), true),
                  kDefaultForeground) &&
         same_rgb(resolve_cell_color(overrides, GridColor::named(named_color::kBackground), false),
                  kDefaultBackground);
}

// Two equal wide characters side by side are one character and its right half.
void blank_repeated_wide_characters(std::vector<SnapshotCell>& cells) {
  std::size_t i = 0;
  while (i + 1 < cells.size()) {
    const std::string& text = cells[i].text;
    if (starts_with_wide_character(text) && cells[i + 1].text == text) {
      cells[i].wide = true;
      cells[i + 1] = default_blank_cell();
      i += 2;
    } else {
      i += 1;
    }
  }
}

// A cell's final colours and flags.
struct CellStyle {
  Rgb fg{};
  Rgb bg{};
  bool bold = false;
  bool italic = false;
  bool underlined = false;
  bool strikeout = false;
};

constexpr CellStyle kDefaultBlank{kDefaultForeground, kDefaultBackground};

// Draws a line cell by cell, left to right, in styles resolved once per run
// of cells that share one, over the cells a line drawn earlier left: their
// text stays one character long, so most are only overwritten. The text grows
// with the cells while every cell is one ASCII character, which nearly every
// line is.
class LineDrawer {
 public:
  LineDrawer(const ColorOverrides& overrides, std::size_t cell_count, DrawnLine& drawn)
      : overrides_(overrides), line_(drawn.line), cells_(drawn.line.cells), text_(drawn.text) {
    // The caller marks a line that goes on from the one above.
    drawn.line.continues_above = false;
    if (cells_.capacity() < cell_count) {
      // A line drawn over again grows in steps, so that it seldom has to grow
      // again (and its old cells are not moved when it does); a new one
      // takes exactly its cells.
      const std::size_t room = cells_.capacity() == 0 ? cell_count : (cell_count + 31) / 32 * 32;
      cells_.clear();
      cells_.reserve(room);
    }
    text_.clear();
    text_.reserve(cell_count);
  }

  // The style of the cells added next.
  void set_style(const CellAttributes& attributes, const GridColor& fg, const GridColor& bg) {
    const Rgb& fg_rgb = resolved(fg, true, fg_color_, fg_rgb_);
    const Rgb& bg_rgb = resolved(bg, false, bg_color_, bg_rgb_);
    style_.fg = attributes.inverse ? bg_rgb : fg_rgb;
    style_.bg = attributes.inverse ? fg_rgb : bg_rgb;
    if (attributes.faint) {
      style_.fg = faint_foreground(overrides_, attributes.inverse ? bg : fg, style_.fg, style_.bg);
    }
    style_.bold = attributes.bold;
    style_.italic = attributes.italic;
    style_.underlined = attributes.underline != UnderlineStyle::none;
    style_.strikeout = attributes.strikeout;
    hidden_ = attributes.hidden;
  }

  // A cell of one ASCII character.
  void add_ascii(char character) {
    const char shown = hidden_ ? ' ' : character;
    add_character(shown, style_);
    text_.push_back(shown);
  }
  // A cell per byte of ASCII text.
  void add_ascii_run(std::string_view text) {
    if (hidden_) {
      for (std::size_t i = 0; i < text.size(); ++i) add_ascii(' ');
      return;
    }
    for (const char character : text) add_character(character, style_);
    text_ += text;
  }
  // A cell of any other text: several code points, one beyond ASCII, or none;
  // `wide` when the character takes this column and the next.
  void add_text(std::string_view utf8, bool wide) {
    if (hidden_) return add_ascii(' ');
    add_cell(utf8, style_, wide);
    ascii_only_ = false;
  }
  // A blank in the default colours whatever the style: the right half of a
  // wide character, the blank left where one did not fit, a cell past the row.
  void add_default_blank() {
    add_character(' ', kDefaultBlank);
    text_.push_back(' ');
  }

  void finish(std::optional<std::size_t> cursor_column) {
    cells_.resize(count_);
    if (cursor_column && *cursor_column < cells_.size()) {
      std::swap(cells_[*cursor_column].fg, cells_[*cursor_column].bg);
    }
    // No ASCII character is wide.
    if (!ascii_only_) blank_repeated_wide_characters(cells_);
    while (!cells_.empty() && is_default_blank(cells_.back())) cells_.pop_back();
    if (ascii_only_) {
      text_.resize(cells_.size());
    } else {
      text_.clear();
      append_row_plain_text(line_, text_);
    }
  }

 private:
  static void restyle(SnapshotCell& cell, const CellStyle& style) {
    cell.fg = style.fg;
    cell.bg = style.bg;
    cell.bold = style.bold;
    cell.italic = style.italic;
    cell.underlined = style.underlined;
    cell.strikeout = style.strikeout;
  }

  // The common case, kept small: a left-over cell of one character is
  // overwritten in place.
  void add_character(char character, const CellStyle& style) {
    if (count_ < cells_.size() && cells_[count_].text.size() == 1) {
      SnapshotCell& cell = cells_[count_++];
      cell.text[0] = character;
      restyle(cell, style);
      cell.wide = false;
      return;
    }
    add_cell(std::string_view(&character, 1), style, false);
  }

  void add_cell(std::string_view text, const CellStyle& style, bool wide) {
    if (count_ == cells_.size()) {
      cells_.push_back(SnapshotCell{std::string(text), style.fg, style.bg, style.bold, style.italic,
                                    style.underlined, wide, style.strikeout});
    } else {
      cells_[count_].text = text;
      restyle(cells_[count_], style);
      cells_[count_].wide = wide;
    }
    ++count_;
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
  const SnapshotLine& line_;
  std::vector<SnapshotCell>& cells_;
  std::string& text_;
  std::size_t count_ = 0;  // cells drawn; the ones after are left over
  CellStyle style_;
  bool hidden_ = false;
  bool ascii_only_ = true;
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

  LineDrawer drawer(overrides, end, drawn);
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
  drawer.finish(cursor_column && *cursor_column < columns ? cursor_column : std::nullopt);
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
  LineDrawer drawer(overrides, draws_blanks ? columns : stored, drawn);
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
  drawer.finish(std::nullopt);
  drawn.line.wraps_early =
      stored > 0 && stored == columns && reader.width(stored - 1) == CellWidth::leading_wide_spacer;
  return true;
}

std::string joined_text(std::span<const DrawnLine* const> lines) {
  std::size_t bytes = 0;
  for (const DrawnLine* line : lines) bytes += line->text.size() + 1;
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i]->text;
  }
  return text;
}

void draw_line(const TerminalGrid& grid, std::size_t line, std::optional<std::size_t> cursor_column,
               std::vector<GridCell>& cells, DrawnLine& drawn) {
  const TerminalGrid::StoredLine stored = grid.stored_line(line);
  const bool drawn_packed = stored.packed && !cursor_column &&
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
