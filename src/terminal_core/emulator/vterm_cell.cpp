/*
 * Converts cells between libvterm's form and the grid's, in both directions, and packs libvterm
 * rows into compact scrollback lines. Both ways in share one walk over the row, which reuses a
 * neighbour's converted colours, and the same readers for characters and attributes, so a cell
 * means the same in the grid and in scrollback. The way back starts from a zeroed cell and takes
 * libvterm's own default colours from the caller.
 */
#include "terminal_core/emulator/vterm_cell.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace brovanthe {
namespace {

constexpr std::uint16_t kStandardColorCount = 16;

// The default tests come first because libvterm marks a default colour with extra flags on an
// ordinary RGB or indexed value, which the later tests would accept as well. Index 9 becomes named
// colour 9, index 16 stays indexed.
GridColor grid_color(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return GridColor::named(named_color::kForeground);
  if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return GridColor::named(named_color::kBackground);
  if (VTERM_COLOR_IS_RGB(&color)) return GridColor::direct({color.rgb.red, color.rgb.green, color.rgb.blue});
  if (color.indexed.idx < kStandardColorCount) return GridColor::named(color.indexed.idx);
  return GridColor::indexed(color.indexed.idx);
}

// Starts from the default for the role, so a named colour outside the sixteen, such as the default
// foreground, comes back as libvterm's default. Named colour 9 goes back to index 9, undoing
// grid_color.
VTermColor vterm_color(const GridColor& color, const VTermColor& role_default) {
  VTermColor out = role_default;
  switch (color.form) {
    case GridColor::Form::direct:
      vterm_color_rgb(&out, color.rgb[0], color.rgb[1], color.rgb[2]);
      break;
    case GridColor::Form::indexed:
      vterm_color_indexed(&out, static_cast<std::uint8_t>(color.number));
      break;
    case GridColor::Form::named:
      // Only the sixteen standard colours and the defaults come out of libvterm.
      if (color.number < kStandardColorCount)
        vterm_color_indexed(&out, static_cast<std::uint8_t>(color.number));
      break;
  }
  return out;
}

UnderlineStyle underline_style(unsigned vterm_underline) {
  switch (vterm_underline) {
    case VTERM_UNDERLINE_SINGLE:
      return UnderlineStyle::single;
    case VTERM_UNDERLINE_DOUBLE:
      return UnderlineStyle::double_line;
    case VTERM_UNDERLINE_CURLY:
      return UnderlineStyle::curly;
    default:
      return UnderlineStyle::none;
  }
}

unsigned vterm_underline(UnderlineStyle style) {
  switch (style) {
    case UnderlineStyle::none:
      return VTERM_UNDERLINE_OFF;
    case UnderlineStyle::double_line:
      return VTERM_UNDERLINE_DOUBLE;
    case UnderlineStyle::curly:
      return VTERM_UNDERLINE_CURLY;
    // Single and any style without a case of its own: the text stays underlined.
    default:
      return VTERM_UNDERLINE_SINGLE;
  }
}

// Compares the raw bytes, including those the colour's form does not use. A false mismatch merely
// costs a repeated conversion; equal bytes mean equal colours.
bool same_vterm_color(const VTermColor& a, const VTermColor& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The cell's code points (a blank or a spacer holds one space) and its width.
CellWidth read_chars(const VTermScreenCell& cell, std::array<char32_t, kMaxCharsPerCell>& chars,
                     std::uint8_t& count) {
  // The spacer mark has to be caught before the loop below, which would copy it as a code point.
  if (cell.chars[0] == 0 || cell.chars[0] == kVTermWideSpacer) {
    chars[0] = U' ';
    count = 1;
    return cell.chars[0] == kVTermWideSpacer ? CellWidth::wide_spacer : CellWidth::normal;
  }
  count = 0;
  // A full cell has no closing zero, so the count is checked before the entry is read. The array
  // must hold at least VTERM_MAX_CHARS_PER_CELL entries; those past the count are left as they
  // were.
  while (count < VTERM_MAX_CHARS_PER_CELL && cell.chars[count] != 0) {
    chars[count] = cell.chars[count];
    ++count;
  }
  return cell.width == 2 ? CellWidth::wide : CellWidth::normal;
}

// is_default_blank tests the attributes kept here one by one. Another attribute kept here has to
// be tested there too, or pack_vterm_cells would trim trailing spaces that carry it.
CellAttributes attributes_of(const VTermScreenCell& cell) {
  return CellAttributes{
      .inverse = cell.attrs.reverse != 0,
      .bold = cell.attrs.bold != 0,
      .faint = false,
      .italic = cell.attrs.italic != 0,
      .hidden = false,
      .strikeout = cell.attrs.strike != 0,
      .underline = underline_style(cell.attrs.underline),
  };
}

// True for a cell that packs as a default blank: no character or a lone space,
// default colours and none of the attributes kept.
bool is_default_blank(const VTermScreenCell& cell) {
  // The second entry matters: a space followed by a combining mark is visible and must not be
  // trimmed.
  const bool no_character = cell.chars[0] == 0 || (cell.chars[0] == ' ' && cell.chars[1] == 0);
  return no_character && cell.width == 1 && !cell.attrs.reverse && !cell.attrs.bold && !cell.attrs.italic &&
         !cell.attrs.strike && cell.attrs.underline == VTERM_UNDERLINE_OFF &&
         VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

// Calls `take(i, cell, fg, bg)` for each cell. Neighbours mostly share their
// colours; converting those again would be most of the cost.
template <typename Take>
void for_each_cell(std::span<const VTermScreenCell> cells, Take take) {
  GridColor fg;
  GridColor bg;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const VTermScreenCell& cell = cells[i];
    // Compares with the previous input cell, so red, red, blue takes two conversions. The first
    // cell has no neighbour and is always converted.
    if (i == 0 || !same_vterm_color(cell.fg, cells[i - 1].fg)) fg = grid_color(cell.fg);
    if (i == 0 || !same_vterm_color(cell.bg, cells[i - 1].bg)) bg = grid_color(cell.bg);
    take(i, cell, fg, bg);
  }
}

}  // namespace

// A reused `out` keeps its storage, and code points past a cell's char_count may be left over from
// an earlier row: read no further than that count.
void grid_cells_from_vterm(std::span<const VTermScreenCell> cells, std::vector<GridCell>& out) {
  out.resize(cells.size());
  for_each_cell(cells,
                [&](std::size_t i, const VTermScreenCell& cell, const GridColor& fg, const GridColor& bg) {
                  GridCell& grid_cell = out[i];
                  grid_cell.width = read_chars(cell, grid_cell.chars, grid_cell.char_count);
                  grid_cell.attributes = attributes_of(cell);
                  grid_cell.fg = fg;
                  grid_cell.bg = bg;
                });
}

void pack_vterm_cells(std::span<const VTermScreenCell> cells, CompactLineWriter& writer) {
  // The writer leaves trailing blanks out anyway; not handing them over saves most of a short line's work.
  std::size_t count_before_blanks = cells.size();
  while (count_before_blanks > 0 && is_default_blank(cells[count_before_blanks - 1])) --count_before_blanks;
  // Blanks between characters stay: "a b" followed by blanks hands over three cells, and a wholly
  // blank row adds none.
  cells = cells.first(count_before_blanks);
  std::array<char32_t, kMaxCharsPerCell> chars;
  std::uint8_t count = 0;
  for_each_cell(cells,
                [&](std::size_t, const VTermScreenCell& cell, const GridColor& fg, const GridColor& bg) {
                  const CellWidth width = read_chars(cell, chars, count);
                  // The span points into the one buffer shared by the whole row, so its contents
                  // hold only until the next cell is read.
                  writer.add(attributes_of(cell), fg, bg, std::span(chars).first(count), width);
                });
}

VTermScreenCell vterm_cell_from_grid(const GridCell& cell, const VTermDefaultColors& defaults) {
  // Zeroed first, so the code points copied below end in a zero when they do not fill the cell,
  // and a spacer is left without characters.
  VTermScreenCell out{};
  out.width = cell.width == CellWidth::wide ? 2 : 1;
  if (cell.width != CellWidth::wide_spacer && cell.width != CellWidth::leading_wide_spacer) {
    // A grid cell with more code points than libvterm can hold loses the last ones rather than
    // writing past the array.
    const std::size_t count = std::min<std::size_t>(cell.char_count, VTERM_MAX_CHARS_PER_CELL);
    std::copy_n(cell.chars.begin(), count, out.chars);
  }
  out.fg = vterm_color(cell.fg, defaults.fg);
  out.bg = vterm_color(cell.bg, defaults.bg);
  out.attrs.bold = cell.attributes.bold;
  out.attrs.italic = cell.attributes.italic;
  out.attrs.reverse = cell.attributes.inverse;
  out.attrs.strike = cell.attributes.strikeout;
  out.attrs.underline = vterm_underline(cell.attributes.underline);
  return out;
}

}  // namespace brovanthe
