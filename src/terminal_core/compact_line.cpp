/*
 * Packs a row of grid cells into one block of bytes and unpacks it again. encode cuts trailing
 * blanks, gathers style runs, cell shapes and text in separate buffers, and copies them behind a
 * header; decode reads the same fields in the same order. Values lie unpadded in the machine's own
 * byte order, so put and take must stay matched in type and sequence.
 */
#include "terminal_core/compact_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "terminal_core/utf8.h"

namespace brovanthe {
namespace {

// Layout: header, runs, optional cell map, text.
struct Header {
  std::uint64_t generation;
  std::uint32_t text_bytes;
  std::uint16_t cell_count;
  std::uint16_t run_count;
  std::uint8_t has_cell_map;
};

// A run's style holds from its start column up to the start of the next run.
struct Run {
  std::uint16_t start_column;
  std::uint16_t style;
  std::uint32_t fg;
  std::uint32_t bg;
};

// The sum of the field sizes, 17 bytes, rather than sizeof(Header), which may include padding.
constexpr std::size_t kHeaderBytes = 8 + 4 + 2 + 2 + 1;
constexpr std::size_t kRunBytes = 2 + 2 + 4 + 4;

template <typename T>
std::uint8_t* put(std::uint8_t* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

// Moves `in` past the value it reads. The copy is needed because fields behind the 17-byte header
// need not be aligned.
template <typename T>
T take(const std::uint8_t*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

// Bits 0 to 5 hold the flags and the bits from 6 up the underline style: bold with underline value
// 3 gives 2 + 192 = 194. unpack_style reads three underline bits, so values above 7 would not
// survive.
std::uint16_t pack_style(const CellAttributes& a) {
  return static_cast<std::uint16_t>(a.inverse | a.bold << 1 | a.faint << 2 | a.italic << 3 | a.hidden << 4 |
                                    a.strikeout << 5 | static_cast<unsigned>(a.underline) << 6);
}

CellAttributes unpack_style(std::uint16_t style) {
  CellAttributes a;
  a.inverse = style & 1;
  a.bold = style & 2;
  a.faint = style & 4;
  a.italic = style & 8;
  a.hidden = style & 16;
  a.strikeout = style & 32;
  a.underline = static_cast<UnderlineStyle>((style >> 6) & 7);
  return a;
}

// The low byte holds the form, which tells unpack_color how to read the rest: three colour
// components, or one number. The last component is widened before the shift because a value from
// 128 up would reach the sign bit of an int.
std::uint32_t pack_color(const GridColor& c) {
  const auto form = static_cast<std::uint32_t>(c.form);
  if (c.form == GridColor::Form::direct)
    return form | c.rgb[0] << 8 | c.rgb[1] << 16 | std::uint32_t{c.rgb[2]} << 24;
  return form | std::uint32_t{c.number} << 8;
}

GridColor unpack_color(std::uint32_t packed) {
  const auto form = static_cast<GridColor::Form>(packed & 0xFF);
  if (form == GridColor::Form::direct) {
    return GridColor::direct({static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed >> 16),
                              static_cast<std::uint8_t>(packed >> 24)});
  }
  return {form, static_cast<std::uint16_t>(packed >> 8), {}};
}

// The low four bits hold the code point count, the high four the width, so two code points with
// width value 1 give 0x12. A count above 15 would spill into the width.
std::uint8_t pack_cell_shape(const GridCell& cell) {
  return static_cast<std::uint8_t>(cell.char_count | static_cast<unsigned>(cell.width) << 4);
}

}  // namespace

// One pass over the cells into scratch buffers kept between calls, then one
// allocation: scrollback pushes are on the output path.
CompactLine CompactLine::encode(std::span<const GridCell> cells, std::uint64_t generation) {
  // Clearing these keeps their capacity, so later lines on the same thread can reuse it.
  thread_local std::vector<std::uint8_t> runs;
  thread_local std::vector<std::uint8_t> cell_map;
  thread_local std::vector<std::uint8_t> text;
  runs.clear();
  cell_map.clear();
  text.clear();

  const GridCell blank;
  std::size_t count = cells.size();
  while (count > 0 && cells[count - 1] == blank) --count;
  // The count is stored in 16 bits, so cells past the first 65535 are dropped.
  cells = cells.first(std::min<std::size_t>(count, UINT16_MAX));

  bool has_cell_map = false;
  std::uint16_t previous_style = 0;
  std::uint32_t previous_fg = 0;
  std::uint32_t previous_bg = 0;
  std::uint8_t run[kRunBytes];
  for (std::size_t column = 0; column < cells.size(); ++column) {
    const GridCell& cell = cells[column];
    const std::uint16_t style = pack_style(cell.attributes);
    const std::uint32_t fg = pack_color(cell.fg);
    const std::uint32_t bg = pack_color(cell.bg);
    // Column 0 opens a run even if its packed style equals the zeros above, so decode has a style
    // from the first cell on.
    if (column == 0 || style != previous_style || fg != previous_fg || bg != previous_bg) {
      std::uint8_t* out = put(run, static_cast<std::uint16_t>(column));
      out = put(out, style);
      out = put(out, fg);
      put(out, bg);
      runs.insert(runs.end(), run, run + kRunBytes);
      previous_style = style;
      previous_fg = fg;
      previous_bg = bg;
    }
    has_cell_map = has_cell_map || cell.char_count != 1 || cell.width != CellWidth::normal;
    cell_map.push_back(pack_cell_shape(cell));
    for (std::size_t i = 0; i < cell.char_count; ++i) {
      if (cell.chars[i] < 0x80) {
        text.push_back(static_cast<std::uint8_t>(cell.chars[i]));
      } else {
        char encoded[4];
        text.insert(text.end(), encoded, encoded + encode_utf8(cell.chars[i], encoded));
      }
    }
  }
  // The map was filled for each cell, but one code point of normal width per cell is what decode
  // assumes without it.
  if (!has_cell_map) cell_map.clear();

  auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kHeaderBytes + runs.size() + cell_map.size() +
                                                              text.size());
  std::uint8_t* out = bytes.get();
  out = put(out, generation);
  out = put(out, static_cast<std::uint32_t>(text.size()));
  out = put(out, static_cast<std::uint16_t>(cells.size()));
  out = put(out, static_cast<std::uint16_t>(runs.size() / kRunBytes));
  out = put(out, static_cast<std::uint8_t>(has_cell_map));
  for (const std::vector<std::uint8_t>* part : {&runs, &cell_map, &text}) {
    // An empty vector may return a null pointer, which memcpy must not be given.
    if (!part->empty()) std::memcpy(out, part->data(), part->size());
    out += part->size();
  }
  return CompactLine(std::move(bytes));
}

void CompactLine::decode(std::size_t columns, std::vector<GridCell>& cells) const {
  cells.assign(columns, GridCell{});
  const std::uint8_t* in = bytes_.get();
  Header header{};
  header.generation = take<std::uint64_t>(in);
  header.text_bytes = take<std::uint32_t>(in);
  header.cell_count = take<std::uint16_t>(in);
  header.run_count = take<std::uint16_t>(in);
  header.has_cell_map = take<std::uint8_t>(in);

  const std::uint8_t* runs = in;
  const std::uint8_t* cell_map = runs + header.run_count * kRunBytes;
  // With 2 runs and a map for 80 cells, the text starts at byte 17 + 24 + 80 = 121.
  const std::uint8_t* text_start = cell_map + (header.has_cell_map ? header.cell_count : 0);
  const std::string_view text(reinterpret_cast<const char*>(text_start), header.text_bytes);

  const std::size_t stored = std::min<std::size_t>(header.cell_count, columns);
  std::size_t text_position = 0;
  std::size_t next_run = 0;
  Run run{};
  for (std::size_t column = 0; column < stored; ++column) {
    if (next_run < header.run_count) {
      const std::uint8_t* at = runs + next_run * kRunBytes;
      // Runs are stored by rising column, so only the next one can start here.
      if (take<std::uint16_t>(at) == column) {
        run.style = take<std::uint16_t>(at);
        run.fg = take<std::uint32_t>(at);
        run.bg = take<std::uint32_t>(at);
        ++next_run;
      }
    }
    GridCell& cell = cells[column];
    cell.attributes = unpack_style(run.style);
    cell.fg = unpack_color(run.fg);
    cell.bg = unpack_color(run.bg);
    // Without a map the count and width stay those of the default GridCell, which must therefore
    // be one code point of normal width.
    if (header.has_cell_map) {
      cell.char_count = cell_map[column] & 0x0F;
      cell.width = static_cast<CellWidth>(cell_map[column] >> 4);
    }
    // The text has no separators between cells; the position carries over, and each cell takes as
    // many code points as its count says.
    for (std::size_t i = 0; i < cell.char_count; ++i) cell.chars[i] = next_code_point(text, text_position);
  }
}

std::uint64_t CompactLine::generation() const {
  std::uint64_t generation;
  std::memcpy(&generation, bytes_.get(), sizeof generation);
  return generation;
}

}  // namespace brovanthe
