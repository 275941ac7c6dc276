/*
 * Converts cells between libvterm's screen form and the grid's own form, in both directions. Whole
 * lines go from libvterm to the grid, each cell's text, width and attributes first and its colours
 * after, reusing the left neighbour's result where possible. Single cells go back with the
 * caller's default colours filled in. The file keeps no state, so each result depends on the
 * arguments alone.
 */
#include "terminal_core/vterm_cell.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brovanthe {
namespace {

constexpr std::uint16_t kStandardColorCount = 16;

// The defaults are tested first because libvterm marks them with flags on top of an RGB or indexed
// colour, which the later tests would also match. Index 9 becomes named 9, while index 200 stays
// indexed 200.
GridColor grid_color(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return GridColor::named(named_color::kForeground);
  if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return GridColor::named(named_color::kBackground);
  if (VTERM_COLOR_IS_RGB(&color)) return GridColor::direct({color.rgb.red, color.rgb.green, color.rgb.blue});
  if (color.indexed.idx < kStandardColorCount) return GridColor::named(color.indexed.idx);
  return GridColor::indexed(color.indexed.idx);
}

VTermColor vterm_color(const GridColor& color, const VTermColor& role_default) {
  // Starting from the role's default gives a named colour of 16 or more that default, as no case
  // below overwrites it.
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
    // Any style without a case of its own is still drawn underlined, as a single line.
    default:
      return VTERM_UNDERLINE_SINGLE;
  }
}

// Compares raw bytes, including ones the colour's form does not use. Equal colours may thus
// compare as different, which only costs one more conversion.
bool same_vterm_color(const VTermColor& a, const VTermColor& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field is written: this runs for each cell of each line that scrolls off.
void grid_cell_from_vterm(const VTermScreenCell& cell, GridCell& out) {
  out.width = CellWidth::normal;
  // An empty cell and the right half of a wide character both become one space, so a grid cell
  // always has text to show; only the width tells them apart.
  if (cell.chars[0] == 0 || cell.chars[0] == kVTermWideSpacer) {
    out.chars[0] = U' ';
    out.char_count = 1;
    if (cell.chars[0] == kVTermWideSpacer) out.width = CellWidth::wide_spacer;
  } else {
    std::uint8_t count = 0;
    // The count is checked before the read, since a full cell has no zero to end it.
    while (count < VTERM_MAX_CHARS_PER_CELL && cell.chars[count] != 0) {
      out.chars[count] = cell.chars[count];
      ++count;
    }
    out.char_count = count;
    if (cell.width == 2) out.width = CellWidth::wide;
  }
  out.attributes = CellAttributes{
      .inverse = cell.attrs.reverse != 0,
      .bold = cell.attrs.bold != 0,
      .faint = false,
      .italic = cell.attrs.italic != 0,
      .hidden = false,
      .strikeout = cell.attrs.strike != 0,
      .underline = underline_style(cell.attrs.underline),
  };
}

}  // namespace

void grid_cells_from_vterm(std::span<const VTermScreenCell> cells, std::vector<GridCell>& out) {
  out.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    grid_cell_from_vterm(cells[i], out[i]);
    // Neighbours mostly share their colours; converting those again is most of the cost.
    const bool same_as_left = i > 0 && same_vterm_color(cells[i].fg, cells[i - 1].fg) &&
                              same_vterm_color(cells[i].bg, cells[i - 1].bg);
    // The left cell's colours are already converted at this point, and i > 0 keeps the first cell
    // from looking before the line.
    out[i].fg = same_as_left ? out[i - 1].fg : grid_color(cells[i].fg);
    out[i].bg = same_as_left ? out[i - 1].bg : grid_color(cells[i].bg);
  }
}

VTermScreenCell vterm_cell_from_grid(const GridCell& cell, const VTermDefaultColors& defaults) {
  VTermScreenCell out{};
  out.width = cell.width == CellWidth::wide ? 2 : 1;
  // Spacers keep the zeroed chars of `out`, so the space stored in them is not passed on as text.
  if (cell.width != CellWidth::wide_spacer && cell.width != CellWidth::leading_wide_spacer) {
    // Clamped to libvterm's array; a shorter text is ended by the zeros already there.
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
