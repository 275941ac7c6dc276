#include "terminal_core/emulator_model/compact_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

// Layout: header, runs, optional cell map, text. The header: generation (64
// bits), text bytes (32), cell count (16), run count (16), flags (8).
constexpr std::size_t kHeaderBytes = 8 + 4 + 2 + 2 + 1;
// A run: its first column (16 bits), style (16), foreground (32), background (32).
constexpr std::size_t kRunBytes = 2 + 2 + 4 + 4;
constexpr std::uint8_t kHasCellMap = 1;
constexpr std::uint8_t kHasWide = 2;
constexpr std::uint8_t kTwoBitCellMap = 4;

// A cell map byte's two-bit code, or -1 when it has none.
constexpr int two_bit_code(std::uint8_t cell) {
  switch (cell) {
    case 0x01:
      return 0;
    case 0x11:
      return 1;
    case 0x20:
      return 2;
    case 0x02:
      return 3;
    default:
      return -1;
  }
}
static_assert(two_bit_code(compact_line_detail::kTwoBitCells[0]) == 0 &&
                  two_bit_code(compact_line_detail::kTwoBitCells[1]) == 1 &&
                  two_bit_code(compact_line_detail::kTwoBitCells[2]) == 2 &&
                  two_bit_code(compact_line_detail::kTwoBitCells[3]) == 3,
              "the two-bit codes are not the table's");

// two_bit_code of every byte, for packing a map four cells at a time.
constexpr std::array<std::uint8_t, 256> kTwoBitCodeOfByte = [] {
  std::array<std::uint8_t, 256> codes{};
  for (int byte = 0; byte < 256; ++byte)
    codes[byte] = static_cast<std::uint8_t>(std::max(two_bit_code(static_cast<std::uint8_t>(byte)), 0));
  return codes;
}();

// Packs a byte map of `cells` cells, each of the two-bit kinds, into `out`.
void pack_two_bit_map(const std::uint8_t* map, std::size_t cells, std::uint8_t* out) {
  const auto code = [&](std::size_t cell) { return kTwoBitCodeOfByte[map[cell]]; };
  std::size_t cell = 0;
  for (; cell + 4 <= cells; cell += 4)
    *out++ = static_cast<std::uint8_t>(code(cell) | code(cell + 1) << 2 | code(cell + 2) << 4 |
                                       code(cell + 3) << 6);
  if (cell == cells) return;
  std::uint8_t last = 0;
  for (unsigned shift = 0; cell < cells; ++cell, shift += 2)
    last |= static_cast<std::uint8_t>(code(cell) << shift);
  *out = last;
}

template <typename T>
std::uint8_t* put(std::uint8_t* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

template <typename T>
T take(const std::uint8_t*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

constexpr std::uint16_t pack_style(const CellAttributes& a) {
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

constexpr std::uint32_t pack_color(const GridColor& c) {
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
  return {static_cast<std::uint16_t>(packed >> 8), form, {}};
}

std::size_t utf8_sequence_length(std::uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  return lead < 0xF0 ? 3 : 4;
}

// The bytes of `char_count` code points from `position` on. The text was
// written by encode_utf8: each lead byte tells its sequence's length.
std::size_t code_points_bytes(std::string_view text, std::size_t position, std::size_t char_count) {
  std::size_t end = position;
  for (; char_count > 0 && end < text.size(); --char_count)
    end += utf8_sequence_length(static_cast<std::uint8_t>(text[end]));
  return std::min(end, text.size()) - position;
}

// One ASCII character of normal width: a byte of text, a 1 in the map.
bool is_plain_ascii(const GridCell& cell) {
  return cell.char_count == 1 && cell.width == CellWidth::normal && cell.chars[0] < 0x80;
}

// A wide character's spacer holding a space (or nothing, drawn the same):
// counted as no code point, it takes no text.
bool is_bare_spacer(const GridCell& cell) {
  return cell.width == CellWidth::wide_spacer &&
         (cell.char_count == 0 || (cell.char_count == 1 && cell.chars[0] == U' '));
}

// A wide character of one code point, then its bare spacer in the same style.
bool is_wide_pair(const GridCell& cell, const GridCell& next) {
  return cell.width == CellWidth::wide && cell.char_count == 1 && is_bare_spacer(next) &&
         same_style(cell, next);
}

// Writes `code_point` as UTF-8 and returns the end; the characters of most
// wide text take three bytes, written here without a call.
inline std::uint8_t* put_utf8(char32_t code_point, std::uint8_t* out) {
  if (code_point >= 0x800 && code_point < 0xD800) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (code_point >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
    return out + 3;
  }
  return out + encode_utf8(code_point, reinterpret_cast<char*>(out));
}

}  // namespace

void CompactLineWriter::open_run(const GridCell& cell, std::size_t column) {
  const std::uint16_t style = pack_style(cell.attributes);
  const std::uint32_t packed_fg = pack_color(cell.fg);
  const std::uint32_t packed_bg = pack_color(cell.bg);
  if (column > 0 && style == run_style_ && packed_fg == run_fg_ && packed_bg == run_bg_) return;
  std::uint8_t run[kRunBytes];
  std::uint8_t* out = put(run, static_cast<std::uint16_t>(column));
  out = put(out, style);
  out = put(out, packed_fg);
  put(out, packed_bg);
  runs_.insert(runs_.end(), run, run + kRunBytes);
  run_style_ = style;
  run_fg_ = packed_fg;
  run_bg_ = packed_bg;
}

void CompactLineWriter::add(std::span<const GridCell> cells) {
  constexpr std::uint32_t kBlankFg = pack_color(GridColor::named(named_color::kForeground));
  constexpr std::uint32_t kBlankBg = pack_color(GridColor::named(named_color::kBackground));
  constexpr std::size_t kMostBytesPerCell = kMaxCharsPerCell * 4;
  const std::size_t count = std::min<std::size_t>(cells.size(), UINT16_MAX - cell_count_);
  if (text_.size() < text_bytes_ + count * kMostBytesPerCell)
    text_.resize(text_bytes_ + count * kMostBytesPerCell);
  if (cell_map_.size() < cell_count_ + count) cell_map_.resize(cell_count_ + count);
  // The loop works on locals: a store through a byte pointer may alias any
  // member, which would otherwise be reloaded and stored again for every cell.
  std::uint8_t* const text = text_.data();
  std::uint8_t* out = text + text_bytes_;
  // Every cell's byte is written, a 1 for a plain one, whether the line
  // needs the map or not: the map is whole from the first cell that does.
  std::uint8_t* const map = cell_map_.data();
  std::size_t cell_count = cell_count_;
  bool has_cell_map = has_cell_map_;
  bool has_wide = has_wide_;
  bool needs_byte_map = needs_byte_map_;
  Sizes kept = kept_;
  std::size_t run_bytes = runs_.size();
  bool blank_style = false;
  const GridCell* const begin = cells.data();
  const GridCell* const end = begin + count;
  const GridCell* at = begin;
  while (at != end) {
    const GridCell& cell = *at;
    if (at == begin || !same_style(cell, at[-1])) {
      open_run(cell, cell_count);
      run_bytes = runs_.size();
      blank_style = run_style_ == 0 && run_fg_ == kBlankFg && run_bg_ == kBlankBg;
    }
    if (is_plain_ascii(cell)) {
      // Most of any line: a stretch of ASCII in one style, a byte of text each.
      // Checked and copied in one pass: a cell that looks like the first
      // holds one code point of normal width in its style.
      const CellLook look(cell);
      std::size_t length = 0;
      do {
        out[length] = static_cast<std::uint8_t>(at[length].chars[0]);
        ++length;
      } while (at + length != end && at[length].chars[0] < 0x80 && look.of(at[length]));
      const GridCell* const stretch_end = at + length;
      std::memset(map + cell_count, 1, length);
      std::size_t up_to_last_shown = length;
      while (blank_style && up_to_last_shown > 0 && out[up_to_last_shown - 1] == ' ') --up_to_last_shown;
      if (up_to_last_shown > 0)
        kept = {cell_count + up_to_last_shown, run_bytes,
                static_cast<std::size_t>(out - text) + up_to_last_shown};
      out += length;
      cell_count += length;
      at = stretch_end;
      continue;
    }
    if (at + 1 != end && is_wide_pair(cell, at[1])) {
      // Most of wide text: a stretch of wide characters in one style, each
      // with its spacer in one step. The spacers looked for hold a space.
      const CellLook wide_look(cell);
      const CellLook spacer_look(at[1]);
      do {
        map[cell_count] = compact_line_detail::kTwoBitCells[1];
        map[cell_count + 1] = compact_line_detail::kTwoBitCells[2];
        out = put_utf8(at->chars[0], out);
        cell_count += 2;
        at += 2;
      } while (end - at >= 2 && wide_look.of(at[0]) && spacer_look.of(at[1]) && at[1].chars[0] == U' ');
      has_cell_map = has_wide = true;
      kept = {cell_count, run_bytes, static_cast<std::size_t>(out - text)};
      continue;
    }
    const std::size_t char_count = std::min<std::size_t>(cell.char_count, kMaxCharsPerCell);
    has_cell_map = has_cell_map || char_count != 1 || cell.width != CellWidth::normal;
    has_wide = has_wide || cell.width == CellWidth::wide;
    const std::size_t stored_count = is_bare_spacer(cell) ? 0 : char_count;
    const auto map_byte = static_cast<std::uint8_t>(stored_count | static_cast<unsigned>(cell.width) << 4);
    map[cell_count] = map_byte;
    needs_byte_map = needs_byte_map || two_bit_code(map_byte) < 0;
    for (std::size_t c = 0; c < stored_count; ++c) out = put_utf8(cell.chars[c], out);
    ++cell_count;
    ++at;
    // Only a plain space can be a blank, and it took the first branch.
    kept = {cell_count, run_bytes, static_cast<std::size_t>(out - text)};
  }
  cell_count_ = cell_count;
  has_cell_map_ = has_cell_map;
  has_wide_ = has_wide;
  needs_byte_map_ = needs_byte_map;
  kept_ = kept;
  text_bytes_ = static_cast<std::size_t>(out - text);
}

std::size_t CompactLineWriter::map_bytes() const {
  if (!has_cell_map_) return 0;
  return needs_byte_map_ ? kept_.cells : (kept_.cells + 3) / 4;
}

std::size_t CompactLineWriter::packed_bytes() const {
  return kHeaderBytes + kept_.runs + map_bytes() + kept_.text;
}

CompactLine CompactLineWriter::finish(std::uint64_t generation, std::uint8_t* out) {
  std::uint8_t* const start = out;
  const bool two_bits = has_cell_map_ && !needs_byte_map_;
  out = put(out, generation);
  out = put(out, static_cast<std::uint32_t>(kept_.text));
  out = put(out, static_cast<std::uint16_t>(kept_.cells));
  out = put(out, static_cast<std::uint16_t>(kept_.runs / kRunBytes));
  out = put(out, static_cast<std::uint8_t>((has_cell_map_ ? kHasCellMap : 0) | (has_wide_ ? kHasWide : 0) |
                                           (two_bits ? kTwoBitCellMap : 0)));
  if (kept_.runs > 0) std::memcpy(out, runs_.data(), kept_.runs);
  out += kept_.runs;
  if (two_bits) {
    pack_two_bit_map(cell_map_.data(), kept_.cells, out);
    out += map_bytes();
  } else if (has_cell_map_) {
    std::memcpy(out, cell_map_.data(), kept_.cells);
    out += kept_.cells;
  }
  if (kept_.text > 0) std::memcpy(out, text_.data(), kept_.text);
  clear();
  return CompactLine(start);
}

void CompactLineWriter::clear() {
  runs_.clear();
  text_bytes_ = 0;
  cell_count_ = 0;
  has_cell_map_ = false;
  has_wide_ = false;
  needs_byte_map_ = false;
  kept_ = {};
}

void CompactLine::decode(std::size_t columns, std::vector<GridCell>& cells) const {
  // Every field of a stored cell is written below, and only the rest are blanked.
  cells.resize(columns);
  const PackedRunReader reader(*this);
  const std::size_t stored = std::min(reader.cell_count(), columns);
  decode_cells(reader, 0, stored, cells.data());
  std::fill(cells.begin() + static_cast<std::ptrdiff_t>(stored), cells.end(), GridCell{});
}

void decode_cells(PackedRunReader reader, std::size_t first, std::size_t end, GridCell* out) {
  PackedRun run;
  while (reader.next(run) && run.first_cell < end) {
    if (run.first_cell + run.cell_count <= first) continue;
    // Cells before `first` are stepped over: a byte each in ASCII text.
    const std::size_t start = std::max(run.first_cell, first);
    std::size_t text_position = run.ascii ? start - run.first_cell : 0;
    for (std::size_t cell = run.first_cell; !run.ascii && cell < start; ++cell)
      run.cell_text(cell - run.first_cell, text_position);
    const std::size_t run_end = std::min(run.first_cell + run.cell_count, end);
    for (std::size_t column = start; column < run_end; ++column) {
      const std::size_t in_run = column - run.first_cell;
      GridCell& cell = out[column - first];
      cell.attributes = run.attributes;
      cell.fg = run.fg;
      cell.bg = run.bg;
      cell.char_count = static_cast<std::uint8_t>(run.char_count(in_run));
      cell.width = run.width(in_run);
      if (cell.char_count == 0 && cell.width == CellWidth::wide_spacer) {
        cell.chars[0] = U' ';
        cell.char_count = 1;
        continue;
      }
      if (cell.char_count == 1 && text_position < run.text.size() &&
          static_cast<std::uint8_t>(run.text[text_position]) < 0x80) {
        cell.chars[0] = static_cast<char32_t>(run.text[text_position++]);
        continue;
      }
      for (std::size_t i = 0; i < cell.char_count; ++i)
        cell.chars[i] = next_code_point(run.text, text_position);
    }
  }
}

PackedRunReader::PackedRunReader(const CompactLine& line) {
  const std::uint8_t* in = line.bytes_ + sizeof(std::uint64_t);
  const auto text_bytes = take<std::uint32_t>(in);
  cell_count_ = take<std::uint16_t>(in);
  run_count_ = take<std::uint16_t>(in);
  const auto flags = take<std::uint8_t>(in);
  const bool has_cell_map = (flags & kHasCellMap) != 0;
  const bool two_bits = (flags & kTwoBitCellMap) != 0;
  has_wide_ = (flags & kHasWide) != 0;
  runs_ = in;
  const std::uint8_t* after_runs = runs_ + run_count_ * kRunBytes;
  if (has_cell_map) cell_map_ = CellMap(after_runs, two_bits);
  const std::size_t map_bytes = !has_cell_map ? 0 : two_bits ? (cell_count_ + 3) / 4 : cell_count_;
  const std::uint8_t* text_start = after_runs + map_bytes;
  text_ = std::string_view(reinterpret_cast<const char*>(text_start), text_bytes);
}

PackedRunReader::PackedRunReader(const CompactLineWriter& writer)
    : runs_(writer.runs_.data()),
      cell_map_(writer.has_cell_map_ ? CellMap(writer.cell_map_.data(), false) : CellMap()),
      text_(reinterpret_cast<const char*>(writer.text_.data()), writer.kept_.text),
      cell_count_(writer.kept_.cells),
      run_count_(writer.kept_.runs / kRunBytes),
      has_wide_(writer.has_wide_) {}

bool PackedRunReader::next(PackedRun& run) {
  if (next_run_ == run_count_) return false;
  const std::uint8_t* at = runs_ + next_run_ * kRunBytes;
  run.first_cell = take<std::uint16_t>(at);
  run.attributes = unpack_style(take<std::uint16_t>(at));
  run.fg = unpack_color(take<std::uint32_t>(at));
  run.bg = unpack_color(take<std::uint32_t>(at));
  ++next_run_;
  std::size_t end = cell_count_;
  if (next_run_ < run_count_) {
    const std::uint8_t* next_start = runs_ + next_run_ * kRunBytes;
    end = take<std::uint16_t>(next_start);
  }
  run.cell_count = end - run.first_cell;

  // A line without a cell map holds a code point per cell: a byte each when
  // the text is no longer than the cells.
  run.ascii = cell_map_.empty() && text_.size() == cell_count_;
  std::size_t text_bytes = run.cell_count;
  run.cell_map = cell_map_;
  if (!cell_map_.empty()) {
    text_bytes = 0;
    for (std::size_t cell = 0; cell < run.cell_count; ++cell)
      text_bytes += code_points_bytes(text_, text_position_ + text_bytes, run.char_count(cell));
  } else if (!run.ascii) {
    text_bytes = code_points_bytes(text_, text_position_, run.cell_count);
  }
  run.text = text_.substr(std::min(text_position_, text_.size()), text_bytes);
  text_position_ += text_bytes;
  return true;
}

std::string_view PackedRun::cell_text(std::size_t cell, std::size_t& position) const {
  const std::size_t start = std::min(position, text.size());
  position = start + code_points_bytes(text, start, char_count(cell));
  return text.substr(start, position - start);
}

std::uint64_t CompactLine::generation() const {
  std::uint64_t generation;
  std::memcpy(&generation, bytes_, sizeof generation);
  return generation;
}

std::size_t CompactLine::packed_bytes() const {
  const std::uint8_t* in = bytes_ + sizeof(std::uint64_t);
  const auto text_bytes = take<std::uint32_t>(in);
  const auto cell_count = take<std::uint16_t>(in);
  const auto run_count = take<std::uint16_t>(in);
  const auto flags = take<std::uint8_t>(in);
  const std::size_t map_bytes = !(flags & kHasCellMap)     ? 0
                                : (flags & kTwoBitCellMap) ? (cell_count + 3) / 4
                                                           : cell_count;
  return kHeaderBytes + run_count * kRunBytes + map_bytes + text_bytes;
}

std::size_t CompactLine::cell_count() const {
  const std::uint8_t* in = bytes_ + sizeof(std::uint64_t) + sizeof(std::uint32_t);
  return take<std::uint16_t>(in);
}

}  // namespace brovanthe
