/*
 * Cuts a shorter tail out of one already rendered, without going back to the grid. It gives
 * nothing when the held lines cannot answer in full.
 */
#include "terminal_core/rendered_tail.h"

#include <algorithm>
#include <string_view>

#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {

std::optional<RenderedTerminal> tail_of(const RenderedTail& rendered, std::uint64_t line_count,
                                        std::size_t reply_bytes) {
  const RenderedTerminal& frame = rendered.frame;
  const std::size_t held = rendered.lines.size();
  // Holding fewer lines than asked is enough when the render starts at the grid's first line, as
  // there are no earlier ones.
  if (line_count > held && frame.line_offset > 0) return std::nullopt;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(line_count, held));
  const std::size_t dropped = held - kept;

  // The text's lines are joined by line feeds; a cell holds none.
  std::size_t text_start = 0;
  // Each pass steps past one line feed: dropping one line of "a\nb\nc" starts the text at 2.
  for (std::size_t line = 0; line < dropped; ++line)
    text_start = frame.plain_text.find('\n', text_start) + 1;
  // With every line dropped, the last search finds no line feed and `npos + 1` wraps to 0, which
  // would select the whole text.
  const std::string_view text =
      kept == 0 ? std::string_view() : std::string_view(frame.plain_text).substr(text_start);

  std::size_t spent = 0;
  for (std::size_t line = dropped; line < held; ++line) {
    // Over budget, the whole request is refused rather than shortened.
    spent += reply_size_bound(rendered.lines[line]->line, rendered.lines[line]->text);
    if (spent > reply_bytes) return std::nullopt;
  }

  RenderedTerminal tail;
  tail.columns = frame.columns;
  tail.rows = frame.rows;
  tail.total_lines = frame.total_lines;
  tail.line_offset = frame.line_offset + dropped;
  tail.lines.reserve(kept);
  for (std::size_t line = dropped; line < held; ++line) tail.lines.push_back(rendered.lines[line]->line);
  tail.plain_text = text;
  const SnapshotCursor& cursor = frame.cursor;
  // Row 5 with 3 lines dropped becomes row 2.
  const bool shows = !cursor.hidden && cursor.row >= dropped;
  tail.cursor = SnapshotCursor{shows ? cursor.row - dropped : 0, cursor.column, !shows};
  return tail;
}

}  // namespace brovanthe
