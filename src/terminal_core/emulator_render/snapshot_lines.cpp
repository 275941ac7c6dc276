#include "terminal_core/emulator_render/snapshot_lines.h"

#include <algorithm>

#include "terminal_core/emulator_model/terminal_palette.h"

namespace brovanthe {

SnapshotCell default_blank_cell() {
  return SnapshotCell{.text = std::string(1, ' '), .fg = kDefaultForeground, .bg = kDefaultBackground};
}

std::vector<SnapshotCell> blank_line_cells(std::size_t count) {
  return std::vector<SnapshotCell>(count, default_blank_cell());
}

std::vector<SnapshotLine> blank_snapshot_lines(std::size_t line_count, std::size_t column_count) {
  return std::vector<SnapshotLine>(line_count, SnapshotLine{blank_line_cells(column_count)});
}

std::string row_plain_text(const SnapshotLine& line) {
  std::string text;
  append_row_plain_text(line, text);
  return text;
}

void append_row_plain_text(const SnapshotLine& line, std::string& text) {
  text.reserve(text.size() + line.cells.size());
  std::size_t i = 0;
  while (i < line.cells.size()) {
    const std::string& cell_text = line.cells[i].text;
    text += cell_text.empty() ? " " : cell_text;
    // The cell says whether its character took the next column, whatever the
    // character's range: emoji and other planes are wide on the grid too.
    i += line.cells[i].wide ? 2 : 1;
  }
}

std::size_t reply_size_bound(const SnapshotLine& line, std::string_view plain_text) {
  // {"text":"","fg":[255,255,255],"bg":[255,255,255],"bold":false,"italic":false,"underlined":false},
  constexpr std::size_t kCellMembers = 96;
  constexpr std::size_t kWideMember = 12;        // ,"wide":true
  constexpr std::size_t kStrikeoutMember = 17;   // ,"strikeout":true
  constexpr std::size_t kOneCellMember = 16;     // ,"one_cell":true
  constexpr std::size_t kLineMembers = 11;       // {"runs":[]},
  constexpr std::size_t kContinuesMember = 23;   // ,"continues_above":true
  constexpr std::size_t kWrapsEarlyMember = 19;  // ,"wraps_early":true
  constexpr std::size_t kEscapedByte = 6;
  std::size_t bytes = kLineMembers + (line.continues_above ? kContinuesMember : 0) +
                      (line.wraps_early ? kWrapsEarlyMember : 0) +
                      kEscapedByte * (plain_text.size() + 1);  // and its line feed
  for (const auto& cell : line.cells) {
    // A cell of other than one code point is a run of its own, so marked.
    const auto code_points = std::count_if(cell.text.begin(), cell.text.end(), [](char byte) {
      return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    bytes += kCellMembers + (cell.wide ? kWideMember : 0) + (cell.strikeout ? kStrikeoutMember : 0) +
             (code_points == 1 ? 0 : kOneCellMember) + kEscapedByte * cell.text.size();
  }
  return bytes;
}

}  // namespace brovanthe
