#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "terminal_core/emulator_model/grid_cell.h"

namespace brovanthe {

class CompactLineWriter;

// One scrollback line packed into one block of bytes: its UTF-8 text, runs of
// (attributes, colours) and, only for lines with wide or combining characters,
// a map telling each cell's code point count and width: two bits a cell when
// every cell is one of the usual kinds (CellMap), else a byte a cell.
// Trailing default blanks are not stored. A line of 80 coloured characters
// takes about 150 bytes where 80 full cells would take over a kilobyte.
// A CompactLine only reads the bytes; whoever wrote them keeps them.
class CompactLine {
 public:
  // `bytes` as CompactLineWriter::finish wrote them.
  explicit CompactLine(const std::uint8_t* bytes) : bytes_(bytes) {}

  // Replaces `cells` with `columns` cells: the stored ones, cut or padded with
  // default blanks, so a line stays readable after the column count changed.
  void decode(std::size_t columns, std::vector<GridCell>& cells) const;
  // The number of cells stored.
  std::size_t cell_count() const;

  std::uint64_t generation() const;
  // The number of bytes the line takes.
  std::size_t packed_bytes() const;
  // The line's bytes, for a copy that outlives the writer's.
  std::span<const std::uint8_t> bytes() const { return {bytes_, packed_bytes()}; }

 private:
  friend class PackedRunReader;

  const std::uint8_t* bytes_;
};

namespace compact_line_detail {
// The cells a two-bit map tells apart, as the byte a byte map keeps for them:
// one code point of normal width, a wide character, the bare spacer beside
// it, and a character with one combining mark or variation selector.
inline constexpr std::uint8_t kTwoBitCells[4] = {0x01, 0x11, 0x20, 0x02};
}  // namespace compact_line_detail

// A packed line's cell map, in either form, read a cell at a time as the
// byte a byte map keeps: its code point count | its CellWidth << 4. Wide
// text is mostly wide characters and their spacers, so its lines mostly take
// the two-bit form, a quarter of the bytes.
class CellMap {
 public:
  CellMap() = default;
  CellMap(const std::uint8_t* bytes, bool two_bits) : bytes_(bytes), two_bits_(two_bits) {}

  // No map: every cell is one code point of normal width.
  bool empty() const { return bytes_ == nullptr; }
  std::uint8_t operator[](std::size_t cell) const {
    return two_bits_ ? two_bit_cell(bytes_, cell) : bytes_[cell];
  }
  // How many times the two cells `first`, `second` (as a byte map keeps them)
  // come in turn from `cell` on, before `end`: a stretch of plain characters,
  // or of wide ones each beside its bare spacer, is laid out without a look
  // at each cell.
  std::size_t pairs_of(std::size_t cell, std::size_t end, std::uint8_t first, std::uint8_t second) const {
    const std::size_t start = cell;
    if (!two_bits_) {
      const auto four_pairs = std::bit_cast<std::uint64_t>(
          std::array<std::uint8_t, 8>{first, second, first, second, first, second, first, second});
      for (std::uint64_t word; end - cell >= 8; cell += 8) {
        std::memcpy(&word, bytes_ + cell, sizeof word);
        if (word != four_pairs) break;
      }
    }
    while (end - cell >= 2 && (*this)[cell] == first && (*this)[cell + 1] == second) cell += 2;
    return (cell - start) / 2;
  }

 private:
  // Cell `cell` of a two-bit map, as a byte map keeps it.
  static std::uint8_t two_bit_cell(const std::uint8_t* bytes, std::size_t cell) {
    return compact_line_detail::kTwoBitCells[(bytes[cell >> 2] >> ((cell & 3) * 2)) & 3];
  }

  const std::uint8_t* bytes_ = nullptr;
  bool two_bits_ = false;
};

// Cells of a packed line that share one style, read without unpacking them.
struct PackedRun {
  std::size_t first_cell = 0;
  std::size_t cell_count = 0;
  CellAttributes attributes;
  GridColor fg;
  GridColor bg;
  // The cells' code points in UTF-8.
  std::string_view text;
  // The line's map, indexed by the line's cells: 0 code points for a wide
  // character's spacer holding a space, which takes no text and is read back
  // as a space. Empty when every cell of the line is one code point of normal
  // width.
  CellMap cell_map;
  // True when every cell of the line is one ASCII character of normal width:
  // a byte of text each.
  bool ascii = false;

  // Of the run's `cell`th cell.
  std::size_t char_count(std::size_t cell) const {
    return cell_map.empty() ? 1 : cell_map[first_cell + cell] & 0x0F;
  }
  CellWidth width(std::size_t cell) const {
    return cell_map.empty() ? CellWidth::normal : static_cast<CellWidth>(cell_map[first_cell + cell] >> 4);
  }
  // The UTF-8 of cell `cell`, which starts at `position` in `text`; moves
  // `position` past it. Cells are read in order.
  std::string_view cell_text(std::size_t cell, std::size_t& position) const;
};

// Reads a packed line run by run, left to right: for drawing a line a run at
// a time, with no cells in between.
class PackedRunReader {
 public:
  explicit PackedRunReader(const CompactLine& line);
  // The line the writer holds so far, as finish would write it.
  explicit PackedRunReader(const CompactLineWriter& writer);

  // The cells the line stores; the ones after them are default blanks.
  std::size_t cell_count() const { return cell_count_; }
  // True when some stored cell is a wide character.
  bool has_wide() const { return has_wide_; }
  // The width of stored cell `cell`.
  CellWidth width(std::size_t cell) const {
    return cell_map_.empty() ? CellWidth::normal : static_cast<CellWidth>(cell_map_[cell] >> 4);
  }
  const CellMap& cell_map() const { return cell_map_; }
  // Fills `run` with the next run; false after the last.
  bool next(PackedRun& run);

 private:
  const std::uint8_t* runs_;
  CellMap cell_map_;
  std::string_view text_;
  std::size_t cell_count_;
  std::size_t run_count_;
  bool has_wide_ = false;
  std::size_t next_run_ = 0;
  std::size_t text_position_ = 0;
};

// Writes cells first … end − 1 of the line to out[0 …].
void decode_cells(PackedRunReader reader, std::size_t first, std::size_t end, GridCell* out);

// Packs lines, left to right, into scratch buffers it keeps between lines, so
// a writer that lives as long as its emulator allocates nothing per line:
// scrollback pushes are on the output path.
class CompactLineWriter {
 public:
  friend class PackedRunReader;

  // In one pass over the cells: styles are packed only where they change,
  // and a plain ASCII cell costs a byte of text.
  void add(std::span<const GridCell> cells);
  // The bytes that finish will write: the cells added since the last finish,
  // trailing default blanks left out.
  std::size_t packed_bytes() const;
  // Writes the line to `out` (packed_bytes() of room) and starts the next one.
  CompactLine finish(std::uint64_t generation, std::uint8_t* out);
  // Drops the cells added since the last finish.
  void clear();
  // Keeps the cells added so far, trailing blanks too: a row that wrapped
  // goes on after them.
  void keep_all() { kept_ = {cell_count_, runs_.size(), text_bytes_}; }
  // The cells added since the last finish.
  std::size_t cell_count() const { return cell_count_; }

 private:
  // Starts a run at `column` for the cell's style unless the open run has it already.
  void open_run(const GridCell& cell, std::size_t column);
  // The bytes of the kept cells' map, in the form finish writes.
  std::size_t map_bytes() const;

  struct Sizes {
    std::size_t cells = 0;
    std::size_t runs = 0;
    std::size_t text = 0;
  };

  std::vector<std::uint8_t> runs_;
  std::vector<std::uint8_t> cell_map_;  // grown, never shrunk: a byte for each of the line's cells
  std::vector<std::uint8_t> text_;      // grown, never shrunk: its first text_bytes_ are the line's
  std::size_t text_bytes_ = 0;
  std::size_t cell_count_ = 0;
  std::uint16_t run_style_ = 0;  // the open run's packed style and colours
  std::uint32_t run_fg_ = 0;
  std::uint32_t run_bg_ = 0;
  bool has_cell_map_ = false;
  bool has_wide_ = false;
  // Some cell is of a kind the two-bit map does not tell.
  bool needs_byte_map_ = false;
  Sizes kept_;  // what remains when the cells after the last non-blank one are cut
};

}  // namespace brovanthe
