#include "terminal_core/emulator_render/reply_size_bound.h"

#include "base/utf8_text.h"

namespace brovanthe {

std::size_t reply_size_bound(const SnapshotLine& line) {
  // {"text":"","fg":[255,255,255],"bg":[255,255,255],"bold":false,"italic":false,"underlined":false},
  constexpr std::size_t kCellMembers = 97;
  constexpr std::size_t kWideMember = 12;        // ,"wide":true
  constexpr std::size_t kStrikeoutMember = 17;   // ,"strikeout":true
  constexpr std::size_t kOneCellMember = 16;     // its count in ,"cells":[…]
  constexpr std::size_t kLineMembers = 12;       // {"cells":[]},
  constexpr std::size_t kContinuesMember = 23;   // ,"continues_above":true
  constexpr std::size_t kWrapsEarlyMember = 19;  // ,"wraps_early":true
  constexpr std::size_t kEscapedByte = 6;
  const std::string_view text = line.text();
  std::size_t bytes = kLineMembers + (line.continues_above ? kContinuesMember : 0) +
                      (line.wraps_early ? kWrapsEarlyMember : 0) +
                      // The text twice, in its cells and in the plain text, and a line feed.
                      kEscapedByte * (2 * text.size() + 1);
  std::size_t start = 0;
  for (const SnapshotRun& run : line.runs()) {
    const std::size_t cells = run.one_cell ? 1 : code_point_count(text.substr(start, run.end - start));
    // A wide character's right half is a cell of its own.
    const std::size_t cell_bytes = kCellMembers + (run.style.strikeout ? kStrikeoutMember : 0) +
                                   (run.wide ? kWideMember + kCellMembers : 0);
    // And a blank in the plain text for a cell of no code points.
    bytes += cells * cell_bytes + (run.one_cell ? kOneCellMember : 0) + kEscapedByte;
    start = run.end;
  }
  return bytes;
}

}  // namespace brovanthe
