/*
 * Packs grid cells into bytes that the caller provides, and reads them back. Cells arrive through
 * one or more add calls, which fill the run, map and text buffers while kept_ marks where the line
 * ends once trailing blanks are cut. The caller then asks packed_bytes for the size and passes
 * that much room to finish, which writes header and parts and resets the writer. CompactLine holds
 * just a pointer to that block and finds each part from the counts in the header.
 */
#include "terminal_core/emulator/compact_line.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/utf8_text.h"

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

constexpr std::size_t kHeaderBytes = 8 + 4 + 2 + 2 + 1;
// A run: its first column (16 bits), style (16), foreground (32), background (32).
constexpr std::size_t kRunBytes = 2 + 2 + 4 + 4;

template <typename T>
std::uint8_t* put(std::uint8_t* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

// Moves `in` past the value, so calls must follow the order and types that finish wrote.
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

// The form sits in the low byte and the number or components above it. The named foreground, form
// 0 and number 256, packs to 0x10000. Being constexpr lets add work out the blank colours at
// compile time.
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

// A cell's colours and attributes lie side by side without padding, so one
// compare of their bytes tells whether two cells share a style: this runs for
// every cell of every line pushed to the scrollback.
constexpr std::size_t kStyleOffset = offsetof(GridCell, fg);
constexpr std::size_t kStyleBytes = offsetof(GridCell, width) - kStyleOffset;
// same_style compares one stretch of bytes from fg up to width, so a member placed between them or
// moved must stop the build here.
static_assert(offsetof(GridCell, bg) == kStyleOffset + sizeof(GridColor) &&
                  offsetof(GridCell, attributes) == offsetof(GridCell, bg) + sizeof(GridColor) &&
                  kStyleBytes == 2 * sizeof(GridColor) + sizeof(CellAttributes),
              "a cell's style is not one block of bytes");

bool same_style(const GridCell& a, const GridCell& b) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + kStyleOffset,
                     reinterpret_cast<const char*>(&b) + kStyleOffset, kStyleBytes) == 0;
}

}  // namespace

void CompactLineWriter::open_run(const GridCell& cell, std::size_t column) {
  const std::uint16_t style = pack_style(cell.attributes);
  const std::uint32_t packed_fg = pack_color(cell.fg);
  const std::uint32_t packed_bg = pack_color(cell.bg);
  // Also catches a style that carries on from the previous add call. Column 0 is exempt because
  // clear leaves the packed style of the last line in place, and each line needs a run at its
  // start.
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
  // A code point takes at most four bytes in UTF-8, so 80 cells reserve 80 * 24 = 1920 bytes. This
  // lets the loop write through `out` with no further size check.
  constexpr std::size_t kMostBytesPerCell = kMaxCharsPerCell * 4;
  // The header stores the cell count in 16 bits, so a line takes no more than 65535 cells and the
  // rest are ignored.
  const std::size_t count = std::min<std::size_t>(cells.size(), UINT16_MAX - cell_count_);
  if (text_.size() < text_bytes_ + count * kMostBytesPerCell)
    text_.resize(text_bytes_ + count * kMostBytesPerCell);
  // The loop works on locals: a store through a byte pointer may alias any
  // member, which would otherwise be reloaded and stored again for every cell.
  std::uint8_t* const text = text_.data();
  std::uint8_t* out = text + text_bytes_;
  std::size_t cell_count = cell_count_;
  Sizes kept = kept_;
  bool blank_style = false;
  for (std::size_t i = 0; i < count; ++i) {
    const GridCell& cell = cells[i];
    // The first cell has no neighbour in this span, so it goes to open_run, which compares it with
    // the open run instead.
    if (i == 0 || !same_style(cell, cells[i - 1])) {
      open_run(cell, cell_count);
      blank_style = run_style_ == 0 && run_fg_ == kBlankFg && run_bg_ == kBlankBg;
    }
    // The cap keeps the cell within its reserved 24 bytes and the count within the low four bits
    // of its map byte.
    const std::size_t char_count = std::min<std::size_t>(cell.char_count, kMaxCharsPerCell);
    const char32_t first = cell.chars[0];
    // The cell map is kept only from the first cell that needs it on; the
    // cells before that one each take a 1 (one code point, normal width).
    if (char_count == 1 && cell.width == CellWidth::normal && first < 0x80) {
      if (has_cell_map_) cell_map_.push_back(1);
      *out++ = static_cast<std::uint8_t>(first);
    } else {
      // A lone non-ASCII character of normal width needs no map. If the first wide character
      // stands at column 5, the map starts as five 1s, followed by 0x11 for one code point and
      // width 1.
      if (!has_cell_map_ && (char_count != 1 || cell.width != CellWidth::normal)) {
        cell_map_.assign(cell_count, 1);
        has_cell_map_ = true;
      }
      if (has_cell_map_) {
        cell_map_.push_back(static_cast<std::uint8_t>(char_count | static_cast<unsigned>(cell.width) << 4));
      }
      for (std::size_t c = 0; c < char_count; ++c) {
        out += encode_utf8(cell.chars[c], reinterpret_cast<char*>(out));
      }
    }
    ++cell_count;
    // A space with another background, or with an underline, is visible and does not count as
    // blank.
    const bool blank = blank_style && char_count == 1 && first == U' ' && cell.width == CellWidth::normal;
    // Blanks between words are kept too, since a later non-blank cell moves the mark past them.
    // For a red "ab" and three default blanks, the mark stays at 2 cells, 12 run bytes and 2 text
    // bytes, so the run opened for the blanks is cut as well.
    if (!blank) kept = {cell_count, runs_.size(), static_cast<std::size_t>(out - text)};
  }
  cell_count_ = cell_count;
  kept_ = kept;
  // Saved as an offset, since the next add may resize text_ and move its storage.
  text_bytes_ = static_cast<std::size_t>(out - text);
}

// kept_.runs is a length in bytes, not a number of runs. The red "ab" above takes 17 + 12 + 2 = 31
// bytes.
std::size_t CompactLineWriter::packed_bytes() const {
  return kHeaderBytes + kept_.runs + (has_cell_map_ ? kept_.cells : 0) + kept_.text;
}

// Read packed_bytes() before this call, because the final clear sets the counts back to zero. The
// returned line points into `out`, so that memory must outlive it.
CompactLine CompactLineWriter::finish(std::uint64_t generation, std::uint8_t* out) {
  std::uint8_t* const start = out;
  const std::size_t map_bytes = has_cell_map_ ? kept_.cells : 0;
  out = put(out, generation);
  out = put(out, static_cast<std::uint32_t>(kept_.text));
  out = put(out, static_cast<std::uint16_t>(kept_.cells));
  out = put(out, static_cast<std::uint16_t>(kept_.runs / kRunBytes));
  out = put(out, static_cast<std::uint8_t>(has_cell_map_));
  for (const std::span<const std::uint8_t> part : {std::span<const std::uint8_t>(runs_).first(kept_.runs),
                                                   std::span<const std::uint8_t>(cell_map_).first(map_bytes),
                                                   std::span<const std::uint8_t>(text_).first(kept_.text)}) {
    // An empty part may have a null pointer, which memcpy must not be given.
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  clear();
  return CompactLine(start);
}

// The vectors keep their capacity, and text_ even its size; setting text_bytes_ to zero is enough
// to reuse it.
void CompactLineWriter::clear() {
  runs_.clear();
  cell_map_.clear();
  text_bytes_ = 0;
  cell_count_ = 0;
  has_cell_map_ = false;
  kept_ = {};
}

void CompactLine::decode(std::size_t columns, std::vector<GridCell>& cells) const {
  // Every field of a stored cell is written below, and only the rest are blanked.
  cells.resize(columns);
  const std::uint8_t* in = bytes_;
  Header header{};
  header.generation = take<std::uint64_t>(in);
  header.text_bytes = take<std::uint32_t>(in);
  header.cell_count = take<std::uint16_t>(in);
  header.run_count = take<std::uint16_t>(in);
  header.has_cell_map = take<std::uint8_t>(in);

  const std::uint8_t* runs = in;
  const std::uint8_t* cell_map = runs + header.run_count * kRunBytes;
  const std::uint8_t* text_start = cell_map + (header.has_cell_map ? header.cell_count : 0);
  const std::string_view text(reinterpret_cast<const char*>(text_start), header.text_bytes);

  const std::size_t stored = std::min<std::size_t>(header.cell_count, columns);
  std::size_t text_position = 0;
  std::size_t next_run = 0;
  // Unpacked once per run: most runs cover many cells.
  GridCell styled;
  for (std::size_t column = 0; column < stored; ++column) {
    if (next_run < header.run_count) {
      const std::uint8_t* at = runs + next_run * kRunBytes;
      // The writer opens runs at rising columns, the first at 0, so checking the next run is
      // enough and `styled` is set before its first use.
      if (take<std::uint16_t>(at) == column) {
        styled.attributes = unpack_style(take<std::uint16_t>(at));
        styled.fg = unpack_color(take<std::uint32_t>(at));
        styled.bg = unpack_color(take<std::uint32_t>(at));
        ++next_run;
      }
    }
    GridCell& cell = cells[column];
    cell.attributes = styled.attributes;
    cell.fg = styled.fg;
    cell.bg = styled.bg;
    if (header.has_cell_map) {
      cell.char_count = cell_map[column] & 0x0F;
      cell.width = static_cast<CellWidth>(cell_map[column] >> 4);
    } else {
      cell.char_count = 1;
      cell.width = CellWidth::normal;
    }
    // A single ASCII character is its own code point and skips the decoder. The size check keeps
    // the peek inside the text.
    if (cell.char_count == 1 && text_position < text.size() &&
        static_cast<std::uint8_t>(text[text_position]) < 0x80) {
      cell.chars[0] = static_cast<char32_t>(text[text_position++]);
      continue;
    }
    // Elements past char_count may hold code points from an earlier use of the vector; GridCell's
    // comparison ignores them.
    for (std::size_t i = 0; i < cell.char_count; ++i) cell.chars[i] = next_code_point(text, text_position);
  }
  std::fill(cells.begin() + static_cast<std::ptrdiff_t>(stored), cells.end(), GridCell{});
}

std::uint64_t CompactLine::generation() const {
  std::uint64_t generation;
  std::memcpy(&generation, bytes_, sizeof generation);
  return generation;
}

// Adds up the same parts as the writer's packed_bytes, but from the stored header, so it works
// long after the writer has moved on.
std::size_t CompactLine::packed_bytes() const {
  const std::uint8_t* in = bytes_ + sizeof(std::uint64_t);
  const auto text_bytes = take<std::uint32_t>(in);
  const auto cell_count = take<std::uint16_t>(in);
  const auto run_count = take<std::uint16_t>(in);
  const auto has_cell_map = take<std::uint8_t>(in);
  return kHeaderBytes + run_count * kRunBytes + (has_cell_map ? cell_count : 0) + text_bytes;
}

}  // namespace brovanthe
